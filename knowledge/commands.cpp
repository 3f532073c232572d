/*
 * Implements the Lorestash subcommands. Each run function checks its arguments with parseArgs,
 * opens a KnowledgeBase on the given preferences (or on the --data-folder override) through open,
 * does one operation, and writes results to the context's out stream and reasons to its err
 * stream. A parse failure always gives exit code 2. Most commands give 1 when the knowledge base
 * can not be read or the operation is refused, fails or leaves a warning. subcommands() pairs each
 * run function with its usage and summary, and the wrapper from command() builds a
 * PreferencesStore named "Lorestash" for every run.
 */
#include "knowledge/commands.h"

#include "knowledge/core/knowledgebase.h"
#include "platform/filenames.h"
#include "platform/preferences.h"

#include <QFileInfo>
#include <QHash>
#include <optional>

namespace lorestash {

namespace {

// The result of parseArgs: one value per option name (the last given) and the positional arguments
// in their order.
struct Parsed {
    QHash<QString, QString> options;
    QStringList positional;
};

// Options are "--name VALUE" or "--name=VALUE" (the last one given counts); every option takes a
// value, and every command takes --data-folder.
std::optional<Parsed> parseArgs(const QStringList& args, const QStringList& known, qsizetype positionals,
                                CommandContext& c) {
    // Every name is marked repeatable, so giving an option twice is not an error; the loop at 207
    // keeps only the last value.
    platform::OptionSpec accepted;
    accepted.repeatable = known + QStringList{QStringLiteral("data-folder")};
    for (const QString& name : accepted.repeatable)
        accepted.values[name] = 1;
    const platform::ParsedArguments parsed = platform::parseArguments(args, accepted);
    // An option outside the known names (plus data-folder) or a missing value leaves the error
    // text here; it is printed as is and the caller exits with 2.
    if (!parsed.error.isEmpty()) {
        c.err << parsed.error << '\n';
        return std::nullopt;
    }
    Parsed p;
    p.positional = parsed.positional;
    for (const auto& [name, values] : parsed.values)
        p.options.insert(name, values.last());
    // The count must match exactly. For show, zero or two IDs print "Expected one argument."; for
    // list, "list foo" prints "Unexpected argument foo.".
    if (p.positional.size() != positionals) {
        c.err << (positionals ? QStringLiteral("Expected one argument.\n")
                              : "Unexpected argument " + p.positional.value(0) + ".\n");
        return std::nullopt;
    }
    return p;
}

// Opens the knowledge base named by the preference or by --data-folder.
void open(KnowledgeBase& kb, const Parsed& p) {
    // A folder given without a trailing slash gets one, so "/data/kb" becomes "/data/kb/" before
    // it is handed over as the override.
    if (p.options.contains(QStringLiteral("data-folder"))) {
        QString folder = p.options.value(QStringLiteral("data-folder"));
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        kb.setLoadAndSavePathOverride(folder);
    }
    // The override is set before reload, so this reload already reads from the chosen folder.
    kb.reload();
}

// A field on one line of the listing: tabs and line breaks would split it.
QString oneLine(QString text) {
    // Every tab, CR and LF becomes one space, so the text keeps its length: "a\tb\nc" becomes "a b
    // c".
    for (QChar& ch : text)
        if (ch == u'\t' || ch == u'\n' || ch == u'\r')
            ch = u' ';
    return text;
}

// The post a command names by its identifier (the one positional argument), in the knowledge
// base opened into kb; nullptr, the reason printed, when the knowledge base can not be read
// (unread then follows the reason) or holds no such post.
Lorpost* openPost(KnowledgeBase& kb, const Parsed& p, const char* unread, CommandContext& c) {
    // unread is written straight after the load error, so it has to bring its own leading space,
    // as " Nothing was removed." does.
    open(kb, p);
    if (!kb.postsLoadError().isEmpty()) {
        c.err << kb.postsLoadError() << unread << '\n';
        return nullptr;
    }
    // positional[0] always exists here, because each caller has parseArgs require exactly one
    // positional argument.
    Lorpost* post = kb.findPost(p.positional[0]);
    if (!post)
        c.err << "No post has the identifier " << p.positional[0] << ".\n";
    return post;
}

} // namespace

int runList(const QStringList& args, CommandContext& c) {
    const auto p = parseArgs(args, {QStringLiteral("category"), QStringLiteral("search")}, 0, c);
    if (!p)
        return 2;
    KnowledgeBase kb(c.prefs);
    open(kb, *p);
    // An unreadable knowledge base stops the listing before any filter is applied.
    if (!kb.postsLoadError().isEmpty()) {
        c.err << kb.postsLoadError() << '\n';
        return 1;
    }
    // The category is chosen before the search text is set, and both are applied before infoText
    // and the post list are read.
    if (p->options.contains(QStringLiteral("category")))
        kb.chooseCategory(p->options.value(QStringLiteral("category")));
    if (p->options.contains(QStringLiteral("search")))
        kb.setSearchFieldText(p->options.value(QStringLiteral("search")));
    c.out << kb.infoText() << '\n';
    // Each line is identifier, category and topic separated by tabs. oneLine keeps a tab or line
    // break inside a field from adding a column or a line.
    for (const Lorpost* post : kb.browseSource().posts())
        c.out << post->identifier() << '\t' << oneLine(post->getCategory()) << '\t'
              << oneLine(post->getTopic()) << '\n';
    return 0;
}

int runShow(const QStringList& args, CommandContext& c) {
    const auto p = parseArgs(args, {}, 1, c);
    if (!p)
        return 2;
    KnowledgeBase kb(c.prefs);
    const Lorpost* post = openPost(kb, *p, "", c);
    if (!post)
        return 1;
    c.out << printText(*post) << '\n';
    return 0;
}

int runAdd(const QStringList& args, CommandContext& c) {
    const auto p = parseArgs(args,
                             {QStringLiteral("category"), QStringLiteral("topic"), QStringLiteral("body"),
                              QStringLiteral("version"), QStringLiteral("url"), QStringLiteral("file")},
                             0, c);
    if (!p)
        return 2;
    const auto opt = [&](const char* name) { return p->options.value(QString::fromLatin1(name)); };
    // Options not given become empty strings, because QHash::value returns a default QString. The
    // file field starts empty and is filled only when --file is given.
    PostFields fields{opt("category"), opt("topic"), opt("version"), opt("url"), {}, opt("body")};
    const QString source = opt("file");
    if (!source.isEmpty()) {
        // The attachment is checked before the knowledge base is opened, so a missing file leaves
        // it untouched.
        if (!platform::fileStatus(source).isFile) {
            c.err << "The file " << source << " does not exist.\n";
            return 1;
        }
        // Only the file's own name is stored in the post; the absolute path goes to publish
        // separately, or an empty string when there is no attachment.
        fields.file = QFileInfo(source).fileName();
    }
    KnowledgeBase kb(c.prefs);
    open(kb, *p);
    const Result r = kb.publish(fields, source.isEmpty() ? QString() : platform::absoluteFileName(source));
    // A refusal exits at once. A failed save still prints any warning. Only success prints the new
    // post's identifier on out.
    if (r.status == Result::Status::Refused) {
        c.err << "Not published: " << r.reason << '\n';
        return 1;
    }
    if (r.status == Result::Status::Failed)
        c.err << "Not saved: " << r.reason << '\n';
    else
        c.out << r.post->identifier() << '\n';
    if (!r.warning.isEmpty())
        c.err << r.warning << '\n';
    // Exit code 0 needs both a done result and no warning, so a publish that works but leaves a
    // warning exits with 1.
    return r.done() && r.warning.isEmpty() ? 0 : 1;
}

int runRemove(const QStringList& args, CommandContext& c) {
    const auto p = parseArgs(args, {}, 1, c);
    if (!p)
        return 2;
    KnowledgeBase kb(c.prefs);
    const Lorpost* post = openPost(kb, *p, " Nothing was removed.", c);
    if (!post)
        return 1;
    // post comes from openPost on this same kb, so it belongs to the knowledge base being changed.
    const Result r = kb.remove(post);
    if (!r.done())
        c.err << r.reason << '\n';
    if (!r.warning.isEmpty())
        c.err << r.warning << '\n';
    return r.done() && r.warning.isEmpty() ? 0 : 1;
}

int runBackups(const QStringList& args, CommandContext& c) {
    const auto p = parseArgs(args, {}, 0, c);
    if (!p)
        return 2;
    KnowledgeBase kb(c.prefs);
    open(kb, *p);
    // The backups are listed whether or not the posts could be read, since no load error is
    // checked here.
    for (const QString& backup : kb.backups())
        c.out << backup << '\n';
    return 0;
}

int runRestore(const QStringList& args, CommandContext& c) {
    const auto p = parseArgs(args, {}, 1, c);
    if (!p)
        return 2;
    KnowledgeBase kb(c.prefs);
    open(kb, *p);
    // The positional argument is passed on unchanged as the backup's name. On success, the info
    // text of the restored knowledge base is printed.
    const Result r = kb.restoreBackup(p->positional[0]);
    if (!r.done()) {
        c.err << r.reason << '\n';
        return 1;
    }
    c.out << kb.infoText() << '\n';
    return 0;
}

int runRecover(const QStringList& args, CommandContext& c) {
    const auto p = parseArgs(args, {}, 0, c);
    if (!p)
        return 2;
    KnowledgeBase kb(c.prefs);
    open(kb, *p);
    // Recovery runs only when the posts or the templates failed to load. When both load, the
    // command does nothing and exits with 0.
    if (kb.postsLoadError().isEmpty() && kb.templatesLoadError().isEmpty()) {
        c.out << "Nothing to recover: the knowledge base and the templates can be read.\n";
        return 0;
    }
    const Result r = kb.recoverDamaged();
    if (!r.done()) {
        c.err << r.reason << '\n';
        return 1;
    }
    // On success the reason text carries the report and goes to out, not err.
    c.out << r.reason << '\n';
    return 0;
}

namespace {

// A subcommand run with the user's preferences.
platform::Subcommand command(const char* name, const QString& usage, const char* summary,
                             int (*run)(const QStringList&, CommandContext&)) {
    // The data-folder part is always appended; trimmed() removes the leading space when usage is
    // empty, giving "[--data-folder PATH]".
    return {QString::fromLatin1(name), (usage + QStringLiteral(" [--data-folder PATH]")).trimmed(),
            QString::fromLatin1(summary), [run](const QStringList& args, platform::CommandIO& io) {
                // A new preference store is built on every run, inside the lambda, so the
                // context's reference never outlives it.
                platform::PreferencesStore prefs(QStringLiteral("Lorestash"));
                CommandContext context{prefs, io.out, io.err};
                return run(args, context);
            }};
}

} // namespace

// The list order is the order of the subcommands table.
std::vector<platform::Subcommand> subcommands() {
    return {
        command("list", QStringLiteral("[--category NAME] [--search TEXT]"),
                "List the posts of a category or matching a search", runList),
        command("show", QStringLiteral("ID"), "Print a post", runShow),
        command("add",
                QStringLiteral("--category C --topic T --body B [--version V] [--url U] [--file PATH]"),
                "Publish a new post, optionally with an attached file", runAdd),
        command("remove", QStringLiteral("ID"), "Remove a post and its attached file", runRemove),
        command("backups", QString(), "List the knowledge bases kept by the last saves, newest first",
                runBackups),
        command("restore", QStringLiteral("BACKUP"),
                "Put a kept knowledge base back (the current one is kept first)", runRestore),
        command("recover", QString(),
                "Keep what can be read of a damaged knowledge base (a copy of it is kept first)", runRecover),
    };
}

} // namespace lorestash
