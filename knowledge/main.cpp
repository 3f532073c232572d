#include "knowledge/commands.h"
#include "knowledge/ui/guide.h"
#include "knowledge/ui/lorpostcontroller.h"

#include "platform/preferences.h"
#include "platform/qt/program.h"

#include <QApplication>

namespace {

// Runs one subcommand with the user's preferences, its output collected and printed as UTF-8.
int runCommand(int (*command)(const QStringList&, lorestash::CommandContext&), const QStringList& args) {
    platform::PreferencesStore prefs(QStringLiteral("Lorestash"));
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    lorestash::CommandContext context{prefs, outStream, errStream};
    const int code = command(args, context);
    outStream.flush();
    errStream.flush();
    platform::printOut(out);
    platform::printErr(err);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Lorestash"), QStringLiteral("lorestash"),
                                     QStringLiteral("A personal knowledge base.")};
    const QString folder = QStringLiteral(" [--data-folder PATH]");
    std::vector<platform::Subcommand> subcommands{
        {QStringLiteral("list"), QStringLiteral("[--category NAME] [--search TEXT]") + folder,
         QStringLiteral("List the posts of a category or matching a search"),
         [](const QStringList& a) { return runCommand(lorestash::runList, a); }},
        {QStringLiteral("show"), QStringLiteral("ID") + folder, QStringLiteral("Print a post"),
         [](const QStringList& a) { return runCommand(lorestash::runShow, a); }},
        {QStringLiteral("add"),
         QStringLiteral("--category C --topic T --body B [--version V] [--url U] [--file PATH]") + folder,
         QStringLiteral("Publish a new post, optionally with an attached file"),
         [](const QStringList& a) { return runCommand(lorestash::runAdd, a); }},
        {QStringLiteral("remove"), QStringLiteral("ID") + folder,
         QStringLiteral("Remove a post and its attached file"),
         [](const QStringList& a) { return runCommand(lorestash::runRemove, a); }},
        {QStringLiteral("backups"), folder.trimmed(),
         QStringLiteral("List the knowledge bases kept by the last saves, newest first"),
         [](const QStringList& a) { return runCommand(lorestash::runBackups, a); }},
        {QStringLiteral("restore"), QStringLiteral("BACKUP") + folder,
         QStringLiteral("Put a kept knowledge base back (the current one is kept first)"),
         [](const QStringList& a) { return runCommand(lorestash::runRestore, a); }},
        {QStringLiteral("recover"), folder.trimmed(),
         QStringLiteral("Keep what can be read of a damaged knowledge base (a copy of it is kept first)"),
         [](const QStringList& a) { return runCommand(lorestash::runRecover, a); }},
        {QStringLiteral("guide"), QStringLiteral("FILE"),
         QStringLiteral("Write the guide to Lorestash as a PDF file"),
         [](const QStringList& a) {
             if (a.size() != 1) {
                 platform::printErr(QStringLiteral("Usage: lorestash guide FILE\n"));
                 return 2;
             }
             if (!lorestash::writeQuickGuide(a[0])) {
                 platform::printErr(QStringLiteral("Could not write \"%1\".\n").arg(a[0]));
                 return 1;
             }
             return 0;
         },
         true},
    };
    // The web window's engine shares its drawing with the windows; it must be said before the
    // application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::unique_ptr<platform::PreferencesStore> prefs;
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
            return true;
        });
}
