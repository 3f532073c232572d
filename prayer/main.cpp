// Salatrix: prayer times and qibla. With a subcommand it runs headless on the core (see
// `salatrix --help`); without one it opens the desktop program.
#include "platform/qt/program.h"
#include "prayer/commands.h"
#include "prayer/ui/salatrixapp.h"

#include <QApplication>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Salatrix"), QStringLiteral("salatrix"),
                                     QStringLiteral("Prayer times and qibla.")};
    return platform::runProgram(argc, argv, info, salatrix::subcommands(),
                                [&](QApplication& app, const QStringList&) {
                                    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
                                        // Quitting from the session (logout) still records the windows.
                                        if (!salatrix::SalatrixApp::instance()->quitting())
                                            salatrix::SalatrixApp::instance()->quit();
                                    });
                                    return salatrix::SalatrixApp::instance()->start();
                                });
}
