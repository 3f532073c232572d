// Tallymere: the desktop program without arguments (or with inventories to open), and
// "tallymere SUBCOMMAND ..." on the command line (see `tallymere --help`).
#include "assets/commands.h"
#include "assets/ui/applicationcontroller.h"
#include "platform/qt/program.h"

#include <QApplication>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Tallymere"), QStringLiteral("tallymere"),
                                     QStringLiteral("An inventory of possessions.")};
    return platform::runProgram(argc, argv, info, tallymere::subcommands(),
                                [&](QApplication&, const QStringList& paths) {
                                    return tallymere::ApplicationController::instance()->start(paths);
                                });
}
