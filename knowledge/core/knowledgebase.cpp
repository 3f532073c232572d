/*
 * Keeps the knowledge base's posts and templates in memory, each tied to its file on disk, and
 * feeds the browse table from the posts. Each edit goes through changeFile: it makes the data
 * folder, locks the file, reloads it if another process changed it since the last load or save,
 * applies the change, writes the file, and undoes the in-memory change if the write fails. A post
 * or template row that the user saw is found again by identity and content, not by position alone,
 * so an edit never lands on something another process changed. Posts saves keep stamped backups,
 * and damaged files can be copied aside and salvaged. Browsing narrows the last result set when a
 * search only grows, and counts are cached per collection revision.
 */
#include "knowledge/core/knowledgebase.h"

#include "platform/atomicfile.h"
#include "platform/filenames.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "platform/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <set>
#include <unistd.h>

namespace lorestash {

namespace {

// Sorts, then drops repeats; std::unique only removes adjacent equal entries, so the sort must
// come first.
QStringList sortedDistinct(QStringList list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// A failed Result carrying the reason and, optionally, the post it concerns; the third member is
// left empty.
Result failed(QString why, Lorpost* post = nullptr) {
    return {Result::Status::Failed, std::move(why), {}, post};
}

} // namespace

// Defaults are registered before any preference is read, so loadAndSavePath finds a value even on
// a first run.
KnowledgeBase::KnowledgeBase(platform::PreferencesStore& prefs, QObject* parent)
    : QObject(parent), prefs_(prefs), browse_(this) {
    registerDefaults(prefs_);
}

// A non-empty override wins over the stored preference; savePreferences clears it, so the stored
// value applies again from then on.
QString KnowledgeBase::loadAndSavePath() const {
    return pathOverride_.isEmpty() ? prefs_.stringValue(kLoadAndSavePathKey) : pathOverride_;
}

void KnowledgeBase::setLoadAndSavePathOverride(const QString& path) {
    pathOverride_ = path;
}

void KnowledgeBase::loadPosts() {
    // The table lets go of the old posts before they are freed.
    browse_.clean();
    // The cached search result holds row indexes into the old collection, so it must not be used
    // for narrowing after a load.
    last_.valid = false;
    const LoadResult r = posts_.loadDataFromFile(locations().knowledgeBaseFile());
    postsStamp_ = r.stamp;
    postsError_ = r.error;
}

void KnowledgeBase::loadTemplates() {
    const LoadResult r = templates_.loadDataFromFile(locations().templateFile());
    templatesStamp_ = r.stamp;
    templatesError_ = r.error;
}

// Both files are read again and the search text is cleared before the table is rebuilt, so the
// table is not filtered by text the user typed against the old data.
void KnowledgeBase::reload() {
    loadPosts();
    loadTemplates();
    searchText_.clear();
    updateTable();
    Q_EMIT templatesChanged();
}

namespace {

// Makes the data folder that holds file, only inside a folder that exists (the folder the user
// chose); the reason when it is not there afterwards.
QString ensureFolderOf(const QString& file) {
    // Only one level is created. For a file "/a/b/kb.xml" the folder "/a/b" is made when missing,
    // but only if "/a" is already a folder; otherwise the reason names "/a".
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir())
        return {};
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QFileInfo(parent).isDir())
        return QStringLiteral("Could not write \"%1\": the folder \"%2\" does not exist.").arg(file, parent);
    // When mkdir fails but the folder is there anyway, for example because another process made it
    // in between, this counts as success.
    if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
        return QStringLiteral("Could not write \"%1\": the folder \"%2\" could not be created.")
            .arg(file, folder);
    return {};
}

// The read error is followed by a note that the file was left alone, because saving the partly
// loaded data would overwrite what could not be read.
QString unchangedBecause(const QString& loadError) {
    return loadError +
           QStringLiteral(" Nothing was changed, so that it is not written over; restore a backup "
                          "or recover what can be read of it first.");
}

// Names of kept files sort by time: "Lorestash-20240115-120000-000.xml".
const QString kBackupPrefix = QStringLiteral("Lorestash-");
const QString kDamagedPrefix = QStringLiteral("Damaged-");

// The stamp format has 19 characters, and that many are cut from the first name after the prefix
// to read back the newest stamp in the folder.
QString stampedName(const QString& folder, const QString& prefix) {
    const QString format = QStringLiteral("yyyyMMdd-HHmmss-zzz");
    QDateTime t = platform::Services::clock().now();
    // Later than every name there, so that the newest sorts first even when the clock went back.
    const QStringList names =
        QDir(folder).entryList({prefix + QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::Reversed);
    // Names sort by stamp, so with Reversed the first entry is the newest; a name whose stamp does
    // not parse is ignored.
    if (!names.isEmpty()) {
        const QDateTime newest =
            QDateTime::fromString(names.first().mid(prefix.size(), format.size()), format);
        // If the newest kept file is at or after the current time, the new name starts one
        // millisecond after it, so ordering by name still matches order of creation.
        if (newest.isValid() && newest >= t)
            t = newest.addMSecs(1);
    }
    // Steps one millisecond at a time until a name not yet on disk is found, so two saves within
    // the same millisecond still get distinct names.
    for (;;) {
        const QString name = folder + prefix + t.toString(format) + QStringLiteral(".xml");
        if (!QFileInfo::exists(name))
            return name;
        t = t.addMSecs(1);
    }
}

// Keeps file under the name copy: a second name for the same file where the file system
// allows it (a save replaces the file by a new one, so the old one stays as it is), else a copy.
bool keepAs(const QString& file, const QString& copy) {
    // link returns 0 when the second name was made; on any failure, such as a file system without
    // hard links or a name that exists, a plain copy is tried.
    if (::link(platform::encodeFileName(file).constData(), platform::encodeFileName(copy).constData()) == 0)
        return true;
    return QFile::copy(file, copy);
}

} // namespace

// The file's stamp is compared with the one recorded at the last load or save; only a difference
// causes a reload. On a load error the table is rebuilt at once, and the caller gets the refusal
// text built from that error.
QString KnowledgeBase::refreshPosts(const QString& file) {
    if (FileStamp::of(file) != postsStamp_) {
        loadPosts();
        if (!postsError_.isEmpty())
            updateTable();
    }
    return postsError_.isEmpty() ? QString() : unchangedBecause(postsError_);
}

// A changed template file is reloaded and announced right away, whether or not the load succeeded.
QString KnowledgeBase::refreshTemplates(const QString& file) {
    if (FileStamp::of(file) != templatesStamp_) {
        loadTemplates();
        Q_EMIT templatesChanged();
    }
    return templatesError_.isEmpty() ? QString() : unchangedBecause(templatesError_);
}

// Before the posts file is replaced, its current content is kept as a stamped backup; after a
// successful write, only the newest kBackupsKept backups remain.
QString KnowledgeBase::writePosts(const QString& file) {
    const Locations loc = locations();
    QString backup;
    bool madeFolder = false;
    if (QFileInfo::exists(file)) {
        // madeFolder is true only when this call created the backups folder, so a failed save
        // removes only a folder it made itself.
        madeFolder = !QFileInfo(loc.backupsFolder()).isDir() && QDir().mkdir(loc.backupsFolder());
        if (QFileInfo(loc.backupsFolder()).isDir()) {
            backup = stampedName(loc.backupsFolder(), kBackupPrefix);
            if (!keepAs(file, backup)) {
                platform::Services::log().write(
                    QStringLiteral("Could not keep a backup of \"%1\".").arg(file));
                backup.clear();
            }
        }
    }
    // The backup is taken first because the write replaces the file; with a hard link, the backup
    // keeps the old content.
    const QString error = writeEnvelopeFile(file, posts_.fileText());
    if (!error.isEmpty()) {
        // The file is as it was, so the backup would only push an older one out; and a failed
        // save leaves the data folder as it found it.
        if (!backup.isEmpty())
            QFile::remove(backup);
        if (madeFolder)
            QDir().rmdir(loc.backupsFolder());
        return error;
    }
    // Recording the new stamp means the next refreshPosts sees its own save as unchanged and does
    // not reload.
    postsStamp_ = FileStamp::of(file);
    // backups() lists newest first, so indexes from kBackupsKept up are the oldest. Files named
    // "Damaged-…" do not match the "Lorestash-*.xml" pattern and are never pruned here.
    const QStringList kept = backups();
    for (qsizetype i = kBackupsKept; i < kept.size(); ++i)
        QFile::remove(kept[i]);
    return {};
}

// Steps run in a fixed order: folder, lock, refresh, change, write, then settle. The lock is
// released when it goes out of scope at each return, so refresh, change and write all happen under
// it. A failure before the change returns without calling settle.
Result KnowledgeBase::changeFile(const QString& file, QString (KnowledgeBase::*refresh)(const QString&),
                                 const Change& change, QString (KnowledgeBase::*write)(const QString&),
                                 const std::function<void(ChangeEnd, Result&)>& settle) {
    // The folder must exist before the lock is taken.
    if (const QString why = ensureFolderOf(file); !why.isEmpty())
        return failed(why);
    // The lock waits at most lockWait_; if it is not taken in that time, nothing is read or
    // changed.
    platform::FileLock lock(file);
    if (!lock.lock(lockWait_))
        return failed(lock.error());
    if (const QString why = (this->*refresh)(file); !why.isEmpty())
        return failed(why);
    // The change may set undo; a change that leaves it empty cannot be reverted after a failed
    // write.
    Undo undo;
    Result r = change(undo);
    if (r.status == Result::Status::Refused) {
        settle(ChangeEnd::Refused, r);
        return r;
    }
    // On a failed write the undo restores the in-memory collection to match the file on disk, and
    // the result becomes a failure even if the change had succeeded.
    if (const QString error = (this->*write)(file); !error.isEmpty()) {
        if (undo)
            undo();
        r = failed(error);
        settle(ChangeEnd::Undone, r);
        return r;
    }
    settle(ChangeEnd::Saved, r);
    return r;
}

// afterSave runs only once the file holds the change, so attachment work never follows a post that
// was not saved. The table is rebuilt for every outcome that reaches settle.
Result KnowledgeBase::changePosts(const Change& change, const std::function<void(Result&)>& afterSave) {
    return changeFile(locations().knowledgeBaseFile(), &KnowledgeBase::refreshPosts, change,
                      &KnowledgeBase::writePosts, [&](ChangeEnd end, Result& r) {
                          if (end == ChangeEnd::Saved && afterSave)
                              afterSave(r);
                          updateTable();
                      });
}

// Template changes have no after-save step; listeners are told whenever a change was applied, even
// one that was undone.
Result KnowledgeBase::changeTemplates(const Change& change) {
    return changeFile(locations().templateFile(), &KnowledgeBase::refreshTemplates, change,
                      &KnowledgeBase::writeTemplates, [this](ChangeEnd end, Result&) {
                          // A refused change has changed nothing that is shown.
                          if (end != ChangeEnd::Refused)
                              Q_EMIT templatesChanged();
                      });
}

// Unlike posts, templates are written without a backup.
QString KnowledgeBase::writeTemplates(const QString& file) {
    if (const QString error = writeEnvelopeFile(file, templates_.fileText()); !error.isEmpty())
        return error;
    templatesStamp_ = FileStamp::of(file);
    return {};
}

// The key records the row plus the post's identifier and fields, so locate can find the same post
// again after a reload.
KnowledgeBase::PostKey KnowledgeBase::keyOf(const Lorpost* post) const {
    const qsizetype index = posts_.getIndex(post);
    if (index == kNotFound)
        return {};
    return {index, post->identifier(), post->fields()};
}

// The row stored in the key is tried first. Otherwise the matching post nearest to it wins; for a
// key at row 5 with matches at rows 2 and 9, distances 3 and 4 pick row 2, and on equal distance
// the earlier row is kept.
Lorpost* KnowledgeBase::locate(const PostKey& key) const {
    if (key.index < 0)
        return nullptr;
    // Another process may have added or removed posts before it; the post itself must be as
    // it was shown, or a change would undo someone else's edit.
    const auto same = [&](const Lorpost* p) {
        return p->identifier() == key.identifier && p->fields() == key.fields;
    };
    // The const_cast is needed only because the collection's accessors are non-const; nothing is
    // changed here.
    auto& posts = const_cast<LorpostCollection&>(posts_);
    if (key.index < posts.getCollectionSize() && same(posts.getLorpostAtIndex(key.index)))
        return posts.getLorpostAtIndex(key.index);
    Lorpost* best = nullptr;
    qsizetype bestDistance = 0;
    for (qsizetype i = 0; i < posts.getCollectionSize(); ++i) {
        Lorpost* p = posts.getLorpostAtIndex(i);
        const qsizetype distance = std::abs(i - key.index);
        if (same(p) && (!best || distance < bestDistance)) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

// Full paths of the "Lorestash-*.xml" files in the backups folder, newest first by their stamped
// names.
QStringList KnowledgeBase::backups() const {
    QDir dir(locations().backupsFolder());
    QStringList names =
        dir.entryList({kBackupPrefix + QStringLiteral("*.xml")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (QString& n : names)
        n = dir.filePath(n);
    return names;
}

// The backup is read and parsed before the lock is taken, so an unreadable backup never touches
// the knowledge base file.
Result KnowledgeBase::restoreBackup(const QString& backupPath) {
    FileRead backup = readFileWhole(backupPath);
    const ParsedXml check(backup.bytes);
    // The reported reason comes from the parser when the file was read, and from the read error
    // otherwise.
    if (backup.state != FileRead::State::Read || !check.problem().isEmpty())
        return failed(
            QStringLiteral("The backup \"%1\" can not be read: %2.")
                .arg(backupPath, backup.state == FileRead::State::Read ? check.problem() : backup.error));
    const QString file = locations().knowledgeBaseFile();
    if (const QString why = ensureFolderOf(file); !why.isEmpty())
        return failed(why);
    platform::FileLock lock(file);
    if (!lock.lock(lockWait_))
        return failed(lock.error());
    const Locations loc = locations();
    if (QFileInfo::exists(file)) {
        // The current file is loaded only to learn whether it parses, which decides the prefix of
        // the copy kept aside.
        const bool damaged = !loadEnvelopeFile(file, [](const ParsedXml&) {}).ok;
        if (!QFileInfo(loc.backupsFolder()).isDir() && !QDir().mkdir(loc.backupsFolder()))
            return failed(QStringLiteral("Could not make the folder \"%1\"; nothing was restored.")
                              .arg(loc.backupsFolder()));
        const QString copy =
            stampedName(loc.backupsFolder(), damaged ? kDamagedPrefix + kBackupPrefix : kBackupPrefix);
        if (!keepAs(file, copy))
            return failed(QStringLiteral("Could not keep a copy of \"%1\"; nothing was restored.").arg(file));
    }
    // The copy of the current file is made before this write, so a restore never loses what was
    // there; if the copy fails, nothing is restored.
    const platform::WriteResult w = platform::writeFileAtomically(file, backup.bytes);
    if (!w.ok)
        return failed(w.error);
    loadPosts();
    updateTable();
    return {};
}

// Salvages the posts file and then the templates file. Each damaged file is copied aside as
// "Damaged-<base name>-<stamp>.xml" and rewritten with the records that could be read. The
// result's reason joins one message for each file that was rewritten.
Result KnowledgeBase::recoverDamaged() {
    const Locations loc = locations();
    QStringList kept;
    // collection is passed by value as a fresh, empty collection, so the file is rewritten with
    // only the salvaged records; if salvage yields nothing, an empty collection is written.
    const auto recover = [&](const QString& file, const char* record, auto collection) -> QString {
        platform::FileLock lock(file);
        if (!lock.lock(lockWait_))
            return lock.error();
        FileRead read = readFileWhole(file);
        // A missing file and one that parses are left as they are, since each is checked under the
        // lock at the moment of recovery.
        if (read.state == FileRead::State::Missing)
            return {};
        if (read.state == FileRead::State::Read && ParsedXml(read.bytes).problem().isEmpty())
            return {}; // whole again (someone mended it)
        if (!QFileInfo(loc.backupsFolder()).isDir() && !QDir().mkdir(loc.backupsFolder()))
            return QStringLiteral("Could not make the folder \"%1\"; nothing was changed.")
                .arg(loc.backupsFolder());
        // The copy is kept before rewriting; if it cannot be made, the file stays untouched.
        const QString copy = stampedName(
            loc.backupsFolder(), kDamagedPrefix + QFileInfo(file).completeBaseName() + QLatin1Char('-'));
        if (!keepAs(file, copy))
            return QStringLiteral("Could not keep a copy of \"%1\"; nothing was changed.").arg(file);
        if (const auto xml = salvage(read.bytes, record))
            collection.parseTree(*xml);
        if (const QString why = writeEnvelopeFile(file, collection.fileText()); !why.isEmpty())
            return why;
        // record tells the message whether it counted posts or templates.
        const bool posts = std::strcmp(record, "KQPost") == 0;
        kept << QStringLiteral(
                    "%1 %2 of \"%3\" could be read and were kept; the damaged file is kept as \"%4\".")
                    .arg(collection.getCollectionSize())
                    .arg(posts ? QStringLiteral("posts") : QStringLiteral("templates"), file, copy);
        return {};
    };
    // The table and cached search are dropped before the posts are replaced by the reload below.
    browse_.clean();
    last_.valid = false;
    // The templates file is recovered only if the posts file did not fail; both are reloaded
    // afterwards in either case.
    QString why = recover(loc.knowledgeBaseFile(), "KQPost", LorpostCollection());
    if (why.isEmpty())
        why = recover(loc.templateFile(), "TPost", MallCollection());
    loadPosts();
    loadTemplates();
    updateTable();
    Q_EMIT templatesChanged();
    // On failure, messages for files already rewritten are not returned; the error is.
    if (!why.isEmpty())
        return failed(why);
    Result r;
    r.reason = kept.join(QLatin1Char(' '));
    return r;
}

// --- browsing ---

void KnowledgeBase::chooseCategory(const QString& category) {
    // Choosing a category from the list also clears the search, unlike selectCategoryRow, which
    // keeps it.
    selectedCategory_ = category;
    searchText_.clear();
    updateTable();
}

void KnowledgeBase::selectCategoryRow(const QString& category) {
    selectedCategory_ = category;
    updateTable();
}

// With no posts, the text is not stored and the table is not rebuilt. The text is lowercased once
// here, so matching against it is case-insensitive.
void KnowledgeBase::setSearchFieldText(const QString& text) {
    matchCount_ = 0;
    if (posts_.getCollectionSize() == 0)
        return;
    searchText_ = text.toLower();
    updateTable();
}

// Builds the rows for the selected category and search text. It restricts the candidate posts,
// matches them either by scanning or through the search index, and stores the result in last_ for
// the next call.
void KnowledgeBase::updateTable() {
    matchCount_ = 0;
    if (posts_.getCollectionSize() == 0) {
        browse_.clean();
        last_.valid = false;
        Q_EMIT tableUpdated();
        return;
    }
    // all means the category filter lets every post through.
    const bool all = selectedCategory_ == kAll;
    const auto post = [this](qsizetype i) { return posts_.begin()[i].get(); };
    // A post that lacks the last search text lacks every text that contains it, so a search
    // that grows only needs to look at the posts it showed last.
    const bool narrowing = last_.valid && last_.revision == posts_.revision() &&
                           last_.category == selectedCategory_ && searchText_.contains(last_.search);
    // candidates stays empty when no narrowing applies, the category is All and there is search
    // text; the index search then covers every post, and the scan below fills candidates itself.
    std::vector<qsizetype> candidates;
    if (narrowing) {
        candidates = last_.shown;
    } else if (!all || searchText_.isEmpty()) {
        candidates.reserve(size_t(posts_.getCollectionSize()));
        for (qsizetype i = 0; i < posts_.getCollectionSize(); ++i)
            if (all || post(i)->getCategory() == selectedCategory_)
                candidates.push_back(i);
    }
    std::vector<qsizetype> shown;
    if (searchText_.isEmpty()) {
        shown = std::move(candidates);
    } else if (!SearchIndex::canSearch(searchText_)) {
        // Text the index cannot handle falls back to a scan of each post; with narrowing, only the
        // rows shown last are scanned. After "lin", typing "linux" narrows, because "linux"
        // contains "lin"; deleting back to "lin" does not.
        if (!narrowing && all)
            for (qsizetype i = 0; i < posts_.getCollectionSize(); ++i)
                candidates.push_back(i);
        for (qsizetype i : candidates)
            if (post(i)->matchesSearch(searchText_))
                shown.push_back(i);
    } else if (narrowing || !all) {
        // The index is asked only among the candidate rows when they are restricted by category or
        // by the last result.
        shown = posts_.searchIndex().findAmong(searchText_, candidates);
    } else {
        // All categories with no earlier result to narrow: one index lookup over every post.
        shown = posts_.searchIndex().find(searchText_);
    }
    std::vector<Lorpost*> rows;
    rows.reserve(shown.size());
    for (qsizetype i : shown)
        rows.push_back(post(i));
    matchCount_ = qsizetype(rows.size());
    browse_.setPosts(std::move(rows));
    // The stored result carries the revision, category and text it was built from; narrowing
    // applies only while all three still match.
    last_ = {true, posts_.revision(), selectedCategory_, searchText_, std::move(shown)};
    Q_EMIT tableUpdated();
}

// Recomputed only when the collection's revision changed since the last call; otherwise the cached
// figures are returned.
const KnowledgeBase::Figures& KnowledgeBase::figures() const {
    if (figures_.revision != posts_.revision()) {
        Figures f;
        f.revision = posts_.revision();
        // Few distinct categories among many posts: gather them in a set before sorting.
        std::set<QString> categories;
        for (const auto& p : posts_) {
            categories.insert(p->getCategory());
            f.files += p->getFile().isEmpty() ? 0 : 1;
            f.urls += p->getURL().isEmpty() ? 0 : 1;
        }
        // The set is already ordered and distinct, so the category list needs no further sort.
        f.categories = QStringList(categories.begin(), categories.end());
        figures_ = std::move(f);
    }
    return figures_;
}

// The category row count includes the All row, so one is subtracted, with zero rows giving zero.
QString KnowledgeBase::infoText() const {
    const qsizetype rows = categoryRows().size();
    const Figures& f = figures();
    return lorestash::infoText(browse_.getCollectionSize(), posts_.getCollectionSize(),
                               rows > 0 ? rows - 1 : 0, f.files, f.urls);
}

QStringList KnowledgeBase::categoryList() const {
    return figures().categories;
}

// The All row comes first, followed by the sorted categories; with no posts there are no rows at
// all, not even All.
QStringList KnowledgeBase::categoryRows() const {
    if (posts_.getCollectionSize() == 0)
        return {};
    return QStringList{kAll} + figures().categories;
}

// Topics of every post in the category, sorted, each listed once.
QStringList KnowledgeBase::topicList(const QString& category) const {
    QStringList topics;
    for (const auto& p : posts_)
        if (p->getCategory() == category)
            topics.append(p->getTopic());
    return sortedDistinct(std::move(topics));
}

// Sorted, but duplicate names are kept.
QStringList KnowledgeBase::templateNames() const {
    QStringList names;
    for (const auto& m : templates_)
        names.append(m->getName());
    std::sort(names.begin(), names.end());
    return names;
}

// --- posts ---

platform::CalendarDate KnowledgeBase::nextFreeDate() const {
    // Rounds down to the whole second, also before the epoch: for ms = -1500, ms % 1000 is -500,
    // so ((-500 + 1000) % 1000) = 500 is taken off, giving -2000.
    const qint64 ms = platform::Services::clock().now().toMSecsSinceEpoch();
    platform::CalendarDate date =
        platform::CalendarDate::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000);
    // The identifier names the post's attachment too, so a second that a post or a stored file
    // already uses is passed over.
    std::set<QString> taken;
    for (const auto& p : posts_)
        if (p->hasDate())
            taken.insert(p->identifier());
    // Seconds go forward one at a time until neither a dated post nor an attachment file uses that
    // identifier; after a million tries the second reached is returned as it stands.
    const Locations loc = locations();
    for (int i = 0; i < 1000000; ++i) {
        const QString id = date.toString(kIdentifierFormat);
        if (!taken.count(id) && !QFileInfo::exists(loc.attachmentPath(id)))
            break;
        date = date.addSeconds(1);
    }
    return date;
}

// Only the last folder level is made.
QString KnowledgeBase::ensureAttachmentsFolder() const {
    const QString folder = locations().attachmentsFolder();
    if (QDir(folder).exists() || QDir().mkdir(folder))
        return {};
    return QStringLiteral("Could not make the folder \"%1\".").arg(folder);
}

Result KnowledgeBase::append(std::unique_ptr<Lorpost> post) {
    // Dated under the lock, on the list as the file holds it, so no two processes hand out one
    // identifier, and never one whose attachment file is there already.
    post->setDate(nextFreeDate());
    // addLorpost takes the post; r.post points to where it now lives in the collection.
    Result r;
    r.post = posts_.addLorpost(std::move(post));
    return r;
}

namespace {

// Copies an attached file into place; the reason when it was not stored.
QString storeAttachment(const QString& source, const QString& target) {
    // The attachment is never written over: a target that exists leaves both files as they are and
    // yields a warning text.
    if (!platform::fileStatus(source).isFile)
        return QStringLiteral("The file \"%1\" does not exist; nothing was attached.").arg(source);
    if (QFileInfo::exists(target))
        return QStringLiteral("\"%1\" already exists and was kept.").arg(target);
    const platform::WriteResult copied = platform::copyFileAtomically(source, target);
    return copied.ok ? QString() : copied.error;
}

} // namespace

// The new post's undo removes it again if the file cannot be written. fields is captured by
// reference, which is sound because changePosts runs the change before returning.
Result KnowledgeBase::publishPost(const PostFields& fields, const std::function<void(Result&)>& afterSave) {
    return changePosts(
        [&](Undo& undo) {
            auto post = std::make_unique<Lorpost>();
            post->setFields(fields);
            Result r = append(std::move(post));
            // The closure keeps only the raw pointer; it is valid while the post stays in the
            // collection, which holds during changeFile.
            undo = [this, p = r.post] { (void)posts_.removeLorpost(p); };
            return r;
        },
        afterSave);
}

// Checks run before the lock; the attachment is copied only after the save succeeded, and a copy
// failure becomes a warning, not a failure.
Result KnowledgeBase::publish(const PostFields& fields, const QString& attachmentSource) {
    if (const auto why = refusalReason(fields, Workflow::Publish))
        return Result::refused(*why);
    return publishPost(fields, [&](Result& r) {
        const QString noFolder = ensureAttachmentsFolder();
        // The folder is made even when nothing is attached; without a source, its error is
        // dropped.
        if (!attachmentSource.isEmpty())
            r.warning = noFolder.isEmpty() ? storeAttachment(platform::expandTilde(attachmentSource),
                                                             attachmentPath(*r.post))
                                           : noFolder;
    });
}

// The post the user saw is keyed before the lock and found again after the refresh, so an edit by
// another program refuses the update instead of overwriting it.
Result KnowledgeBase::update(const Lorpost* shown, const PostFields& fields) {
    if (const auto why = refusalReason(fields, Workflow::Update))
        return Result::refused(*why);
    const PostKey key = keyOf(shown);
    if (key.index < 0)
        return Result::refused(QStringLiteral("The post is no longer in the knowledge base."));
    return changePosts([&](Undo& undo) {
        const Lorpost* current = locate(key);
        if (!current)
            return Result::refused(
                QStringLiteral("The post was changed or removed by another program; nothing "
                               "was changed. Look at it again before editing it."));
        const qsizetype index = posts_.getIndex(current);
        auto post = std::make_unique<Lorpost>();
        post->setFields(fields);
        // The new post keeps the old identifier, so it still names the same attachment file.
        if (current->hasDate())
            post->setDateFromIdentifier(current->identifier());
        Result r;
        r.post = post.get();
        // The old post lives until the table has let go of it, and comes back if the file can
        // not be written.
        std::shared_ptr<Lorpost> old = posts_.replaceLorpostAtIndex(index, std::move(post));
        // The undo moves the old post's content into a new object and puts it back at the same
        // row.
        undo = [this, index, old]() mutable {
            (void)posts_.replaceLorpostAtIndex(index, std::make_unique<Lorpost>(std::move(*old)));
        };
        browse_.clean();
        last_.valid = false;
        return r;
    });
}

// removed lives in this function's scope, so both the undo and the after-save step can see the
// removed post through their reference captures.
Result KnowledgeBase::remove(const Lorpost* post) {
    const PostKey key = keyOf(post);
    if (key.index < 0)
        return Result::refused(QStringLiteral("The post is not in the knowledge base."));
    std::shared_ptr<Lorpost> removed;
    return changePosts(
        [&](Undo& undo) {
            const Lorpost* current = locate(key);
            if (!current)
                return Result::refused(QStringLiteral("The post was changed or removed by another program; "
                                                      "nothing was removed."));
            const qsizetype index = posts_.getIndex(current);
            browse_.clean();
            last_.valid = false;
            removed = posts_.removeLorpost(current);
            undo = [this, index, &removed] {
                posts_.insertLorpost(index, std::make_unique<Lorpost>(std::move(*removed)));
            };
            return Result();
        },
        [&](Result& r) {
            // The file no longer holds the post, so its attachment goes too, unless another
            // post still names that file.
            if (removed->getFile().isEmpty() || !removed->hasDate() || findPost(removed->identifier()))
                return;
            // The attachment is deleted only after the save; failing to delete it leaves the
            // removal done and reports a warning.
            const QString path = attachmentPath(*removed);
            if (QFileInfo::exists(path) && !QFile::remove(path))
                r.warning = QStringLiteral("Could not delete the attached file \"%1\".").arg(path);
        });
}

// The attachment name comes from bookmarkAttachmentName. When the saved post has no file name, no
// PDF is written.
Result KnowledgeBase::publishBookmark(const PostFields& fields, const QByteArray& pdf) {
    if (const auto why = refusalReason(fields, Workflow::Bookmark))
        return Result::refused(*why);
    PostFields bookmark = fields;
    bookmark.file = bookmarkAttachmentName(fields.file);
    return publishPost(bookmark, [&](Result& r) {
        if (r.post->getFile().isEmpty())
            return;
        if (const QString noFolder = ensureAttachmentsFolder(); !noFolder.isEmpty()) {
            r.warning = noFolder;
            return;
        }
        // The PDF bytes are written atomically, so a failed write leaves no partial attachment;
        // that failure is only a warning.
        const platform::WriteResult w = platform::writeFileAtomically(attachmentPath(*r.post), pdf);
        if (!w.ok)
            r.warning = w.error;
    });
}

// The downloaded file must exist before anything is locked or changed.
Result KnowledgeBase::publishDownload(const PostFields& fields, const QString& downloadedFile) {
    if (const auto why = refusalReason(fields, Workflow::Download))
        return Result::refused(*why);
    if (!QFileInfo(downloadedFile).isFile())
        return failed(QStringLiteral("Download did fail with an error. Please try again."));
    return publishPost(fields, [&](Result& r) {
        const QString noFolder = ensureAttachmentsFolder();
        r.warning = noFolder.isEmpty() ? storeAttachment(downloadedFile, attachmentPath(*r.post)) : noFolder;
    });
}

// Copies a post's stored attachment out to target, expanding "~"; a target that exists already is
// kept and reported as a failure.
Result KnowledgeBase::getAttachment(const QString& identifier, const QString& target) const {
    if (identifier.isEmpty())
        return failed(QStringLiteral("The post has no identifier, so it has no stored file."));
    const QString why =
        storeAttachment(locations().attachmentPath(identifier), platform::expandTilde(target));
    return why.isEmpty() ? Result() : failed(why);
}

// The reverse of getAttachment: copies a file in under the post's identifier, never replacing an
// attachment already stored.
Result KnowledgeBase::addAttachment(const QString& identifier, const QString& source) const {
    if (identifier.isEmpty())
        return failed(QStringLiteral("The post has no identifier, so a file can not be stored for it."));
    if (const QString noFolder = ensureAttachmentsFolder(); !noFolder.isEmpty())
        return failed(noFolder);
    const QString why =
        storeAttachment(platform::expandTilde(source), locations().attachmentPath(identifier));
    return why.isEmpty() ? Result() : failed(why);
}

// An empty identifier and a missing file both count as success.
Result KnowledgeBase::removeAttachment(const QString& identifier) const {
    if (identifier.isEmpty())
        return {};
    const QString path = locations().attachmentPath(identifier);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return failed(QStringLiteral("Could not delete the attached file \"%1\".").arg(path));
    return {};
}

// Linear search; the first post with the identifier wins, and an empty identifier never matches.
Lorpost* KnowledgeBase::findPost(const QString& identifier) const {
    if (identifier.isEmpty())
        return nullptr;
    for (const auto& p : posts_)
        if (p->identifier() == identifier)
            return p.get();
    return nullptr;
}

// --- templates ---

Result KnowledgeBase::addTemplate(const QString& name, const QString& contents) {
    // Blank input is refused before the lock. The name is checked for duplicates inside the
    // change, against the file as it is now.
    if (isBlank(name))
        return Result::refused(QStringLiteral("The template name is blank."));
    if (isBlank(contents))
        return Result::refused(QStringLiteral("The template contents are blank."));
    return changeTemplates([&](Undo& undo) {
        if (templates_.getMallWithName(name))
            return Result::refused(QStringLiteral("A template named \"%1\" exists already.").arg(name));
        Mall* added = templates_.addMall(Mall(name, contents));
        undo = [this, added] { (void)templates_.removeMall(added); };
        return Result();
    });
}

namespace {

// The template row of the editor, as it was shown, in the store as the file holds it now.
qsizetype locateTemplate(const MallCollection& store, qsizetype row, const QString& name,
                         const QString& contents) {
    // Unlike locate for posts, this takes the exact row when it still matches and otherwise the
    // first match from the top.
    const auto same = [&](qsizetype i) {
        const Mall* m = const_cast<MallCollection&>(store).getMallAtIndex(i);
        return m->getName() == name && m->getContents() == contents;
    };
    if (row >= 0 && row < store.getCollectionSize() && same(row))
        return row;
    for (qsizetype i = 0; i < store.getCollectionSize(); ++i)
        if (same(i))
            return i;
    return -1;
}

} // namespace

// The name is not checked for being blank here; only contents must be non-blank.
Result KnowledgeBase::updateTemplate(qsizetype row, const QString& name, const QString& contents) {
    if (row < 0 || row >= templates_.getCollectionSize())
        return Result::refused(QStringLiteral("No template is selected."));
    if (isBlank(contents))
        return Result::refused(QStringLiteral("The template contents are blank."));
    // A copy of the template as it was shown, since the refresh under the lock may replace the
    // Mall at row.
    const Mall shown = *templates_.getMallAtIndex(row);
    return changeTemplates([&](Undo& undo) {
        const qsizetype at = locateTemplate(templates_, row, shown.getName(), shown.getContents());
        if (at < 0)
            return Result::refused(QStringLiteral("The template was changed or removed by another program."));
        std::shared_ptr<Mall> old = templates_.replaceMallAtIndex(at, std::make_unique<Mall>(name, contents));
        // The undo puts a copy of the old template back at the same position.
        undo = [this, at, old] { (void)templates_.replaceMallAtIndex(at, std::make_unique<Mall>(*old)); };
        return Result();
    });
}

Result KnowledgeBase::removeTemplate(qsizetype row) {
    if (row < 0 || row >= templates_.getCollectionSize())
        return Result::refused(QStringLiteral("No template is selected."));
    const Mall shown = *templates_.getMallAtIndex(row);
    return changeTemplates([&](Undo& undo) {
        const qsizetype at = locateTemplate(templates_, row, shown.getName(), shown.getContents());
        if (at < 0)
            return Result::refused(QStringLiteral("The template was changed or removed by another program."));
        std::shared_ptr<Mall> removed = templates_.removeMall(templates_.getMallAtIndex(at));
        // The undo reinserts a copy at the row the template was removed from.
        undo = [this, at, removed] { templates_.insertMall(at, std::make_unique<Mall>(*removed)); };
        return Result();
    });
}

// --- preferences ---

Result KnowledgeBase::savePreferences(const QString& fieldText) {
    // Refused unless the folder, with "~" expanded, exists.
    if (isBlank(fieldText))
        return Result::refused(QStringLiteral("The folder is blank."));
    if (!QFileInfo::exists(platform::expandTilde(fieldText)))
        return Result::refused(QStringLiteral("\"%1\" does not exist.").arg(fieldText));
    prefs_.setValue(kLoadAndSavePathKey, preferenceValueFor(fieldText));
    // Clearing the override makes the stored path apply right away.
    pathOverride_.clear();
    Result r;
    // A failed sync is reported, but the new value is still used for the reload below.
    if (QString error; !prefs_.sync(&error))
        r = failed(error);
    // The category is reset before the reload, since the new folder's posts may not have the old
    // category.
    selectedCategory_ = kAll;
    reload();
    return r;
}

} // namespace lorestash
