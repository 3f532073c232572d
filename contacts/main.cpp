// Carddrop: the desktop program without arguments (or with vCard files or folders to read), and
// "carddrop export ..." on the command line.
#include "contacts/commands.h"
#include "contacts/core/exportfile.h"
#include "contacts/ui/controller.h"

#include "platform/preferences.h"
#include "platform/qt/program.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{
        QStringLiteral("Carddrop"), QStringLiteral("carddrop"),
        QStringLiteral("Writes the address book's e-mail addresses to a CSV file.")};
    std::unique_ptr<platform::PreferencesStore> prefs;
    return platform::runProgram(
        argc, argv, info, carddrop::subcommands(), [&](QApplication&, const QStringList& paths) {
            prefs = std::make_unique<platform::PreferencesStore>(carddrop::prefs::kProgram);
            auto* window = new carddrop::Controller(*prefs, paths);
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            return true;
        });
}
