#include "knowledge/commands.h"

#include "platform/preferences.h"
#include "platform/qt/program.h"

#include <QApplication>
#include <QMainWindow>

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
    };
    return platform::runProgram(argc, argv, info, subcommands, [&](QApplication&, const QStringList&) {
        platform::makeBasicMainWindow(info)->show();
        return true;
    });
}
