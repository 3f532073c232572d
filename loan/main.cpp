#include "loan/commands.h"
#include "loan/ui/controller.h"
#include "platform/qt/program.h"

#include <QApplication>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Quillo"), QStringLiteral("quillo"),
                                     QStringLiteral("A loan and mortgage calculator.")};
    std::vector<platform::Subcommand> subcommands;
    for (auto& c : quillo::documentSubcommands())
        subcommands.push_back(c);
    for (auto& c : quillo::calculatorSubcommands())
        subcommands.push_back(c);
    return platform::runProgram(argc, argv, info, subcommands, [&](QApplication&, const QStringList& paths) {
        return quillo::Controller::instance()->start(paths);
    });
}
