// Lorestash: the desktop program without arguments, and "lorestash SUBCOMMAND ..." on the
// command line (see `lorestash --help`).
#include "knowledge/commands.h"
#include "platform/qt/program.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Lorestash"), QStringLiteral("lorestash"),
                                     QStringLiteral("A personal knowledge base.")};
    return platform::runProgram(argc, argv, info, lorestash::subcommands(),
                                [&](QApplication&, const QStringList&) {
                                    platform::makeBasicMainWindow(info)->show();
                                    return true;
                                });
}
