#include "platform/qt/program.h"

#include <QApplication>
#include <QMainWindow>

#ifdef QUILLO_HAS_DOCUMENT
#include "document/documentcli.h"
#endif
#ifdef QUILLO_HAS_CALCULATORS
#include "calculators/calculatorcli.h"
#endif
#ifdef QUILLO_HAS_UI
#include "ui/controller.h"
#endif

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Quillo"), QStringLiteral("quillo"),
                                     QStringLiteral("A loan and mortgage calculator.")};
    std::vector<platform::Subcommand> subcommands;
#ifdef QUILLO_HAS_DOCUMENT
    for (auto& c : quillo::documentSubcommands())
        subcommands.push_back(c);
#endif
#ifdef QUILLO_HAS_CALCULATORS
    for (auto& c : quillo::calculatorSubcommands())
        subcommands.push_back(c);
#endif
    return platform::runProgram(argc, argv, info, subcommands,
                                [&](QApplication&, [[maybe_unused]] const QStringList& paths) {
#ifdef QUILLO_HAS_UI
                                    return quillo::Controller::instance()->start(paths);
#else
        platform::makeBasicMainWindow(info)->show();
        return true;
#endif
                                });
}
