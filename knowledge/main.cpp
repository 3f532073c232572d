/*
 * Builds the program's subcommands, adds one that writes the guide as a PDF, and hands everything
 * to platform::runProgram, whose last argument is the callback that opens the windows. That
 * callback makes the preferences store and the controller, which is handed *prefs, and starts it.
 * Both pointers live outside the callback so they outlive it, and prefs is declared first so it is
 * destroyed after the controller when main returns.
 */
#include "knowledge/commands.h"
#include "knowledge/ui/guide.h"
#include "knowledge/ui/lorpostcontroller.h"

#include "platform/preferences.h"
#include "platform/qt/program.h"

#include <QApplication>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Lorestash"), QStringLiteral("lorestash"),
                                     QStringLiteral("A personal knowledge base.")};
    std::vector<platform::Subcommand> subcommands = lorestash::subcommands();
    // The guide is drawn by the windows' code.
    subcommands.push_back({QStringLiteral("guide"), QStringLiteral("FILE"),
                           QStringLiteral("Write the guide to Lorestash as a PDF file"),
                           [](const QStringList& a, platform::CommandIO& io) {
                               // The guide takes exactly one argument, the output path: any other
                               // count is a usage error with exit code 2, while a write that fails
                               // exits with 1.
                               if (a.size() != 1) {
                                   io.err << "Usage: lorestash guide FILE\n";
                                   return 2;
                               }
                               if (!lorestash::writeQuickGuide(a[0])) {
                                   io.err << QStringLiteral("Could not write \"%1\".\n").arg(a[0]);
                                   return 1;
                               }
                               return 0;
                           },
                           true});
    std::unique_ptr<platform::PreferencesStore> prefs;
    // Released on aboutToQuit, before main's locals go, so the windows are torn down while the
    // QApplication is still alive.
    std::unique_ptr<lorestash::LorpostController> controller;
    return platform::runProgram(
        argc, argv, info, subcommands, [&](QApplication& app, const QStringList& paths) {
            prefs = std::make_unique<platform::PreferencesStore>(QStringLiteral("Lorestash"));
            // A folder named on the command line is the data folder's folder for this run.
            controller = std::make_unique<lorestash::LorpostController>(
                *prefs, paths.value(0), lorestash::LorpostController::Loading::AfterFirstFrame);
            // The windows go while the application still exists.
            QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { controller.reset(); });
            controller->start();
            // Answering true lets runProgram go on with the application's event loop.
            return true;
        });
}
