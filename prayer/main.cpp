// Salatrix: prayer times and qibla. With a subcommand it runs headless on the core (see
// `salatrix --help`); without one it opens the desktop program.
#include "platform/qt/program.h"
#include "prayer/commands.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Salatrix"), QStringLiteral("salatrix"),
                                     QStringLiteral("Prayer times and qibla.")};
    return platform::runProgram(argc, argv, info, salatrix::salatrixSubcommands(),
                                [&](QApplication&, const QStringList&) {
                                    platform::makeBasicMainWindow(info)->show();
                                    return true;
                                });
}
