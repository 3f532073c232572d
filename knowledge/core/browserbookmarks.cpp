/*
 * Finds the Firefox, Chromium and Chrome bookmark files under a home and a config folder and reads
 * them into WebBookmark lists capped at kMaxBrowserBookmarks. readBrowserBookmarks picks the
 * reader by the ".sqlite" suffix. The Firefox reader queries a read-only copy of the database in a
 * temporary folder; the Chromium reader parses the JSON roots recursively. KQBookDataSource shows
 * either such a list or the topics and URLs of posts as a two-column table model, filtered by a
 * search string.
 */
#include "knowledge/core/browserbookmarks.h"

#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/xmlfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

namespace lorestash {

namespace {

// The default profile of a profiles.ini: the one an installation names, else the one marked
// Default=1, else the first.
QString firefoxDefaultProfile(const QString& firefoxFolder) {
    // Without a profiles.ini there is no default profile, and findBrowserSources then skips
    // Firefox.
    const QString ini = firefoxFolder + QStringLiteral("/profiles.ini");
    if (!QFileInfo(ini).isFile())
        return {};
    QSettings settings(ini, QSettings::IniFormat);
    QString chosen;
    QString first;
    bool chosenRelative = true;
    for (const QString& group : settings.childGroups()) {
        settings.beginGroup(group);
        // Groups are visited in the order QSettings returns them, and whichever group first sets
        // chosen wins. A later Install or Default=1 entry does not replace it.
        if (group.startsWith(QLatin1String("Install")) && chosen.isEmpty()) {
            chosen = settings.value(QStringLiteral("Default")).toString();
            chosenRelative = true;
        } else if (group.startsWith(QLatin1String("Profile"))) {
            const QString path = settings.value(QStringLiteral("Path")).toString();
            // IsRelative defaults to 1. Example: Path=abc.default with IsRelative=1 gives
            // "<firefoxFolder>/abc.default".
            const bool relative = settings.value(QStringLiteral("IsRelative"), 1).toInt() != 0;
            const QString full = relative ? firefoxFolder + QLatin1Char('/') + path : path;
            if (first.isEmpty())
                first = full;
            if (settings.value(QStringLiteral("Default")).toInt() == 1 && chosen.isEmpty()) {
                chosen = full;
                // A Profile path is already full, so it is marked as needing no join; an Install
                // value is joined at 698 only when it is a relative path.
                chosenRelative = false;
            }
        }
        settings.endGroup();
    }
    if (!chosen.isEmpty())
        return chosenRelative && QDir::isRelativePath(chosen) ? firefoxFolder + QLatin1Char('/') + chosen
                                                              : chosen;
    return first;
}

} // namespace

std::vector<BrowserSource> findBrowserSources(const QString& home, const QString& configHome) {
    std::vector<BrowserSource> sources;
    // Firefox is offered only when its default profile really holds places.sqlite. The order of
    // sources is Firefox, then Chromium, then Google Chrome.
    const QString profile = firefoxDefaultProfile(home + QStringLiteral("/.mozilla/firefox"));
    if (!profile.isEmpty() && QFileInfo(profile + QStringLiteral("/places.sqlite")).isFile())
        sources.push_back({QStringLiteral("Firefox"), profile + QStringLiteral("/places.sqlite")});
    const std::pair<const char*, const char*> chromes[] = {{"Chromium", "chromium"},
                                                           {"Google Chrome", "google-chrome"}};
    for (const auto& [name, folder] : chromes) {
        // Only the "Default" profile of each Chromium-based browser is looked at, as
        // <configHome>/<folder>/Default/Bookmarks.
        const QString file =
            configHome + QLatin1Char('/') + QLatin1String(folder) + QStringLiteral("/Default/Bookmarks");
        if (QFileInfo(file).isFile())
            sources.push_back({QString::fromLatin1(name), file});
    }
    return sources;
}

std::optional<std::vector<WebBookmark>> readFirefoxBookmarks(const QString& placesFile, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<std::vector<WebBookmark>> {
        if (error)
            *error = QStringLiteral("The Firefox bookmarks \"%1\" can not be read: %2").arg(placesFile, why);
        return std::nullopt;
    };
    // Firefox holds the database open and locked; its write-ahead log holds the newest changes.
    QTemporaryDir copyFolder;
    if (!copyFolder.isValid())
        return fail(copyFolder.errorString());
    const QString copy = copyFolder.filePath(QStringLiteral("places.sqlite"));
    // The whole database is copied into a private temporary folder, which is removed with
    // copyFolder when the function returns.
    if (!QFile::copy(placesFile, copy))
        return fail(QStringLiteral("it could not be copied"));
    // The write-ahead log is copied next to the copy so the newest changes are read. If this copy
    // fails, the database is read without it.
    if (QFileInfo::exists(placesFile + QStringLiteral("-wal")))
        QFile::copy(placesFile + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));

    std::vector<WebBookmark> out;
    QString why;
    // A unique connection name keeps repeated or simultaneous reads from colliding in Qt's global
    // connection list.
    const QString connection =
        QStringLiteral("lorestash-places-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The inner block makes sure db and q are destroyed before removeDatabase at 770, as Qt
        // requires for a connection being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(copy);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            // Bookmarks (type 1) with an address, folders in their order, then each entry's
            // position in its folder.
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // The "place:" exclusion drops Firefox's query entries. LIMIT caps the list, so no
            // later trim is needed.
            const bool ok = q.exec(
                QStringLiteral(
                    "SELECT b.title, p.url, p.title FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk "
                    "WHERE b.type = 1 AND p.url NOT LIKE 'place:%' ORDER BY b.parent, b.position LIMIT %1")
                    .arg(kMaxBrowserBookmarks));
            if (!ok) {
                why = q.lastError().text();
            } else {
                while (q.next()) {
                    QString title = q.value(0).toString();
                    // A bookmark without its own title falls back to the page title stored in
                    // moz_places.
                    if (title.isEmpty())
                        title = q.value(2).toString();
                    out.push_back({title, q.value(1).toString()});
                }
            }
            db.close();
        }
    }
    // The connection is removed on every path, whether the open or the query failed or worked.
    QSqlDatabase::removeDatabase(connection);
    if (!why.isEmpty())
        return fail(why);
    return out;
}

namespace {

void collectChromium(const QJsonObject& node, std::vector<WebBookmark>& out, int depth) {
    // Folders nest; a file that nests deeper than any browser makes is not followed further.
    if (depth > 64 || out.size() >= size_t(kMaxBrowserBookmarks))
        return;
    const QString type = node.value(QStringLiteral("type")).toString();
    // A "url" node is a leaf. Any other node has its object children walked one level deeper, and
    // non-object children are skipped.
    if (type == QLatin1String("url")) {
        out.push_back(
            {node.value(QStringLiteral("name")).toString(), node.value(QStringLiteral("url")).toString()});
        return;
    }
    for (const QJsonValue& child : node.value(QStringLiteral("children")).toArray())
        if (child.isObject())
            collectChromium(child.toObject(), out, depth + 1);
}

} // namespace

std::optional<std::vector<WebBookmark>> parseChromiumBookmarks(const QByteArray& json, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                         ? parseError.errorString()
                         : QStringLiteral("it is not a bookmarks file");
        return std::nullopt;
    }
    const QJsonObject roots = doc.object().value(QStringLiteral("roots")).toObject();
    std::vector<WebBookmark> out;
    // Only these three roots are read, in this order; a missing or non-object root is skipped.
    for (const char* root : {"bookmark_bar", "other", "synced"}) {
        const QJsonValue v = roots.value(QLatin1String(root));
        if (v.isObject())
            collectChromium(v.toObject(), out, 0);
    }
    if (out.size() > size_t(kMaxBrowserBookmarks))
        out.resize(size_t(kMaxBrowserBookmarks));
    return out;
}

std::optional<std::vector<WebBookmark>> readChromiumBookmarks(const QString& bookmarksFile, QString* error) {
    FileRead file = readFileWhole(bookmarksFile);
    QString why = file.error;
    if (file.state == FileRead::State::Read) {
        // A parse failure leaves its own reason in why, which then goes into the message below.
        if (auto bookmarks = parseChromiumBookmarks(file.bytes, &why))
            return bookmarks;
    } else if (file.state == FileRead::State::Missing) {
        // A file that does not exist gets a plain reason; any other failed read keeps the error
        // text from readFileWhole.
        why = QStringLiteral("it does not exist");
    }
    if (error)
        *error = QStringLiteral("The bookmarks \"%1\" can not be read: %2").arg(bookmarksFile, why);
    return std::nullopt;
}

std::optional<std::vector<WebBookmark>> readBrowserBookmarks(const BrowserSource& source, QString* error) {
    if (source.file.endsWith(QLatin1String(".sqlite")))
        return readFirefoxBookmarks(source.file, error);
    return readChromiumBookmarks(source.file, error);
}

// --- KQBookDataSource ---

void KQBookDataSource::setPosts(const LorpostCollection& posts) {
    std::vector<WebBookmark> list;
    list.reserve(size_t(posts.getCollectionSize()));
    for (const auto& p : posts)
        list.push_back({p->getTopic(), p->getURL()});
    setBookmarks(std::move(list));
}

void KQBookDataSource::setBookmarks(std::vector<WebBookmark> bookmarks) {
    // The reset brackets both the data change and the refilter, so views reread everything at
    // once.
    beginResetModel();
    all_ = std::move(bookmarks);
    filter();
    endResetModel();
}

void KQBookDataSource::setSearchString(const QString& text) {
    beginResetModel();
    search_ = text.toLower();
    filter();
    endResetModel();
}

void KQBookDataSource::filter() {
    // shown_ holds indices into all_ of the entries that match; an empty search keeps every entry.
    shown_.clear();
    for (size_t i = 0; i < all_.size(); ++i)
        if (search_.isEmpty() || all_[i].title.contains(search_, Qt::CaseInsensitive) ||
            all_[i].url.contains(search_, Qt::CaseInsensitive))
            shown_.push_back(i);
}

QVariant KQBookDataSource::objectValue(const QString& column, qsizetype row) const {
    // An out-of-range row gives an empty QVariant; a column name other than the two known ones
    // gives the "Unknown Identifier!" text.
    if (row < 0 || row >= getCollectionSize())
        return {};
    if (column == QLatin1String("Bookmark"))
        return entry(row).title;
    if (column == QLatin1String("Address"))
        return entry(row).url;
    return QStringLiteral("Unknown Identifier!");
}

int KQBookDataSource::columnCount(const QModelIndex& parent) const {
    // The model is a flat table: only the invisible root has columns, and items have none.
    return parent.isValid() ? 0 : 2;
}

QVariant KQBookDataSource::data(const QModelIndex& index, int role) const {
    // Display and tooltip roles return the same text: column 0 gives the title, and any other
    // valid column gives the address.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return objectValue(index.column() == 0 ? QStringLiteral("Bookmark") : QStringLiteral("Address"),
                       index.row());
}

QVariant KQBookDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the two horizontal display headers have text; anything else gets an empty QVariant.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
        return {};
    return section == 0 ? tr("Bookmark") : tr("Address");
}

} // namespace lorestash
