// Quillo: the desktop program without arguments (or with loan documents to open), and
// "quillo SUBCOMMAND ..." on the command line (see `quillo --help`).
#include "loan/commands.h"
#include "loan/ui/controller.h"
#include "platform/preferences.h"
#include "platform/qt/program.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Quillo"), QStringLiteral("quillo"),
                                     QStringLiteral("A loan and mortgage calculator.")};
    std::unique_ptr<platform::PreferencesStore> prefs;
    return platform::runProgram(
        argc, argv, info, quillo::subcommands(), [&](QApplication&, const QStringList& paths) {
            prefs = std::make_unique<platform::PreferencesStore>(QStringLiteral("Quillo"));
            // The controller stays to the end of the run: the windows still open at quit read
            // its preferences.
            auto* controller = new quillo::Controller(*prefs);
            return controller->start(paths);
        });
}
