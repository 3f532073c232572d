// Quillo: the desktop program without arguments (or with loan documents to open), and
// "quillo SUBCOMMAND ..." on the command line (see `quillo --help`).
#include "loan/commands.h"
#include "loan/ui/controller.h"
#include "platform/qt/program.h"

#include <QApplication>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Quillo"), QStringLiteral("quillo"),
                                     QStringLiteral("A loan and mortgage calculator.")};
    return platform::runProgram(argc, argv, info, quillo::subcommands(),
                                [&](QApplication&, const QStringList& paths) {
                                    return quillo::Controller::instance()->start(paths);
                                });
}
