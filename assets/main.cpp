// Tallymere: the desktop program without arguments, and "tallymere SUBCOMMAND ..." on the
// command line (see `tallymere --help`).
#include "assets/commands.h"
#include "platform/qt/program.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Tallymere"), QStringLiteral("tallymere"),
                                     QStringLiteral("An inventory of possessions.")};
    return platform::runProgram(argc, argv, info, tallymere::subcommands(),
                                [&](QApplication&, const QStringList&) {
                                    platform::makeBasicMainWindow(info)->show();
                                    return true;
                                });
}
