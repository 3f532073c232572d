/*
 * Holds the rules that need no window: the checks that refuse post fields, the addresses and file
 * names built from user text, the printed and information texts, and the enabled state of the
 * browse controls. Each function computes its result from its arguments alone, except that the
 * home-folder functions also read QDir::homePath.
 */
#include "knowledge/core/rules.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace lorestash {

bool isBlank(const QString& text) {
    // Only these exact texts match, so four blanks, a tab or a newline are not blank.
    return text.isEmpty() || text == QLatin1String(" ") || text == QLatin1String("  ") ||
           text == QLatin1String("   ");
}

std::optional<QString> refusalReason(const PostFields& f, Workflow workflow) {
    // The URL check depends on the workflow. The other checks follow in a fixed order and the
    // first failure is reported, so fields with both a blank topic and a blank category report
    // only the topic.
    switch (workflow) {
    case Workflow::Publish:
    case Workflow::Download:
        if (f.url == QLatin1String(" "))
            return QStringLiteral("The URL is a single blank.");
        break;
    case Workflow::Update:
        // For an update an empty URL passes, but two or three blanks are refused; publishing
        // refuses only a single blank.
        if (!f.url.isEmpty() && isBlank(f.url))
            return QStringLiteral("The URL is blank.");
        break;
    case Workflow::Bookmark:
        if (f.url.isEmpty() || f.url == QLatin1String(" "))
            return QStringLiteral("The URL is empty.");
        break;
    }
    if (isBlank(f.topic))
        return QStringLiteral("The topic is blank.");
    if (isBlank(f.category))
        return QStringLiteral("The category is blank.");
    if (isBlank(f.entry))
        return QStringLiteral("The body text is blank.");
    // Compared in lower case, so "All" and "ALL" are refused too.
    if (f.category.toLower() == QLatin1String("all"))
        return QStringLiteral("The category \"%1\" is reserved for showing all posts.").arg(f.category);
    return std::nullopt;
}

QString urlToOpen(const QString& text) {
    // A scheme is letters, digits, "+", "-" and "." after a letter, then ":"; when only digits
    // follow up to the path, the part before the colon is a host and the digits its port.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9]+(?:[/?#]|$))"));
    if (scheme.match(text).hasMatch())
        return text;
    return QStringLiteral("http://") + text;
}

QString webSearchAddress(const QString& text, const QString& base) {
    // toPercentEncoding leaves only letters, digits and "-._~" unencoded, so "a b&c" becomes
    // "a%20b%26c" and can not break the query.
    return base + QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)) +
           QStringLiteral("&ie=UTF-8&oe=UTF-8");
}

QString bookmarkFileName(const QString& pageTitle) {
    QString name = pageTitle + QStringLiteral(".pdf");
    // Example: "Docs: A/B" becomes "Docs__A_B.pdf"; all other characters are kept.
    for (QChar& c : name)
        if (c == u' ' || c == u':' || c == u'/')
            c = u'_';
    return name;
}

QString bookmarkAttachmentName(const QString& bookFile) {
    // "Report.PDF" stays as it is; "notes" becomes "notes.pdf".
    if (bookFile.isEmpty() || bookFile.toLower().endsWith(QLatin1String(".pdf")))
        return bookFile;
    return bookFile + QStringLiteral(".pdf");
}

QString openingApplication(const QString& displayName) {
    struct Kind {
        const char* application;
        std::initializer_list<const char*> endings;
    };
    static const Kind kinds[] = {
        {"Preview", {".jpg", ".jpeg", ".jp2", ".ps", ".eps", ".pdf"}},
        {"QuickTime Player", {".mov", ".mp2", ".mp3", ".mp4", ".m4a", ".avi", ".3gpp", ".mpg", ".mpeg"}},
        {"TextEdit", {".rtf"}},
        {"Microsoft Word", {".doc"}},
        {"RealOne Player", {".ram"}},
    };
    const QString lower = displayName.toLower();
    // The first kind in table order with a matching ending wins; "Clip.MP4" matches through its
    // lowered ending ".mp4". A name with no listed ending gives empty text.
    for (const Kind& k : kinds)
        for (const char* ending : k.endings)
            if (lower.endsWith(QLatin1String(ending)))
                return QString::fromLatin1(k.application);
    return {};
}

QString openOrGetMessage(const QString& displayName) {
    return QStringLiteral("Do you want to open or get \"") + displayName + QStringLiteral("\"?");
}

QString printText(const Lorpost& post) {
    // A post without a date prints an empty Date line.
    const auto date = post.getDateWithFormat(kDisplayDateFormat);
    return QStringLiteral("Category: ") + post.getCategory() + QStringLiteral("\nTopic: ") + post.getTopic() +
           QStringLiteral("\nFile: ") + post.getFile() + QStringLiteral("\nURL: ") + post.getURL() +
           QStringLiteral("\nVersion: ") + post.getVersion() + QStringLiteral("\nDate: ") +
           (date ? date->description() : QString()) + QStringLiteral("\n\n") + post.getEntry();
}

QString infoText(qsizetype shown, qsizetype total, qsizetype categories, qsizetype files, qsizetype urls) {
    const auto count = [](qsizetype n, const char* one, const char* many) {
        // Only exactly one takes the singular, so zero reads "0 Posts".
        return QString::number(n) + QLatin1String(n == 1 ? one : many);
    };
    const QString sep = QStringLiteral("  -  ");
    return QString::number(shown) + QStringLiteral(" of ") + count(total, " Post", " Posts") + sep +
           count(categories, " Category", " Categories") + sep + count(files, " File", " Files") + sep +
           count(urls, " URL", " URLs");
}

QString abbreviateHome(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash check keeps home "/home/u" from abbreviating "/home/u2". A home of "/" is skipped,
    // since every absolute path would match it.
    if (home != QLatin1String("/") && path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString chosenFolderText(const QString& folder) {
    QString text = abbreviateHome(folder);
    // Example: with home "/home/u", "/home/u/data" gives "~/data/".
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

QString preferenceValueFor(const QString& fieldText) {
    if (!fieldText.endsWith(QLatin1String("/Lorestash/")))
        return fieldText;
    // Removes the 10 characters of "Lorestash/", so "~/Docs/Lorestash/" is stored as "~/Docs/".
    return fieldText.left(fieldText.size() - int(sizeof("Lorestash/") - 1));
}

BrowseControls browseControls(const OpenWindows& open) {
    // Every control starts enabled and each open window only clears flags, so the disables add up.
    // With the view and web windows open, only add stays enabled.
    BrowseControls c;
    if (open.entry && !open.web)
        c.add = c.editor = false;
    if (open.view)
        c.remove = c.view = c.search = c.category = c.editor = false;
    if (open.removeQuestion)
        c.remove = c.view = c.editor = c.add = false;
    if (open.templateEditor)
        c.editor = false;
    if (open.web)
        c.remove = c.view = c.editor = c.web = c.search = false;
    return c;
}

} // namespace lorestash
