// The knowledge base as the program works with it: the posts, the templates, the browse
// filter and every change the user confirms, each saved at once. The windows only move values
// between their fields and this class; beeps, questions and alerts are theirs.
//
// Several processes may share one data folder (the desktop program and command-line runs, two
// desktop sessions). Every change is one read-modify-write under the file's exclusive lock: the
// file is read again when someone else wrote it since it was last read here, the change is made
// to what the file holds, and the file is written before the lock is let go. A change that can
// not be saved is taken back, so memory never shows what the file does not hold. A file that
// is there but can not be read is never written over: changes are refused with the reason
// until the user restores a backup or has it recovered, which keeps a copy of it first.
#pragma once

#include "knowledge/core/locations.h"
#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/mall.h"
#include "knowledge/core/rules.h"

#include "platform/filelock.h"

#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>

namespace platform {
class PreferencesStore;
}

namespace lorestash {

// What became of a change the user asked for.
struct Result {
    enum class Status {
        Done,    // carried out and saved
        Refused, // input refused, nothing changed (the window beeps)
        Failed,  // not carried out completely: reason says why; post is set when the post
                 // exists in memory (then only writing the file failed)
    };
    Status status = Status::Done;
    QString reason;          // why it was refused or failed, for the user
    QString warning;         // a side step that did not succeed (an attachment not stored)
    Lorpost* post = nullptr; // the post published or updated
    bool done() const { return status == Status::Done; }
    static Result refused(QString why) { return {Status::Refused, std::move(why), {}, nullptr}; }
};

class KnowledgeBase : public QObject {
    Q_OBJECT
public:
    inline static const QString kAll = QStringLiteral("All");

    // Registers the preference's factory value; nothing is read until reload().
    explicit KnowledgeBase(platform::PreferencesStore& prefs, QObject* parent = nullptr);

    // The folder holding the data folder: the preference, or the one given for this run.
    QString loadAndSavePath() const;
    void setLoadAndSavePathOverride(const QString& path);
    Locations locations() const { return Locations(loadAndSavePath()); }

    LorpostCollection& postCollection() { return posts_; }
    const LorpostCollection& postCollection() const { return posts_; }
    LorpostDataSource& browseSource() { return browse_; }
    const LorpostDataSource& browseSource() const { return browse_; }
    MallCollection& templateStore() { return templates_; }
    const MallCollection& templateStore() const { return templates_; }

    // Reads posts and templates again from the data folder; the search text is emptied, the
    // category filter kept, and the table filtered again.
    void reload();
    // Why the knowledge base file or the template file can not be read, as last found; empty
    // when it was read or is not there yet. While one is set, every change of that file is
    // refused with it.
    const QString& postsLoadError() const { return postsError_; }
    const QString& templatesLoadError() const { return templatesError_; }
    // How long a change waits for another process that is changing the same file.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

    // --- backups and repair ---
    static constexpr int kBackupsKept = 10;
    // The knowledge bases that the last saves replaced, newest first.
    QStringList backups() const;
    // Puts a backup in place of the knowledge base; the file it replaces is kept first (among
    // the backups, or, when damaged, as a copy of its own).
    Result restoreBackup(const QString& backupPath);
    // Rewrites a damaged knowledge base and template file with what can be read of them (the
    // records before the damage), after keeping a copy of each; reason says what was kept.
    Result recoverDamaged();

    // --- browsing ---
    const QString& selectedCategory() const { return selectedCategory_; }
    const QString& searchText() const { return searchText_; }
    // The category popup: a new category empties the search text.
    void chooseCategory(const QString& category);
    // The category table: the search text stays.
    void selectCategoryRow(const QString& category);
    // The search field: ignored while there are no posts.
    void setSearchFieldText(const QString& text);
    // Fills the browse table with the posts that pass the category filter and the search.
    void updateTable();
    qsizetype matchCount() const { return matchCount_; }
    // With more rows than the table shows at once, it scrolls to the last one.
    bool scrollsToLastRow() const { return matchCount_ > 18; }
    QString infoText() const;
    QStringList categoryList() const; // distinct categories, sorted
    QStringList categoryRows() const; // "All" and categoryList(); empty without posts
    QStringList topicList(const QString& category) const;
    QStringList templateNames() const; // sorted

    // --- posts ---
    // A new post dated now (or the next second that no post or stored file uses) with the
    // fields; attachmentSource, when given, is copied to the attachments folder under the
    // post's identifier.
    Result publish(const PostFields& fields, const QString& attachmentSource = {});
    // The shown post replaced by one with the fields, the same identifier and the same place.
    Result update(const Lorpost* shown, const PostFields& fields);
    // Removes the post and then its stored attachment.
    Result remove(const Lorpost* post);
    // A post for the page of the web window, with the page printed as PDF (pdf) for its
    // attachment when its file name is not empty.
    Result publishBookmark(const PostFields& fields, const QByteArray& pdf);
    // A post for a finished download, whose file is copied from downloadedFile.
    Result publishDownload(const PostFields& fields, const QString& downloadedFile);

    // The view window's attachment button. Getting copies the stored file of the post with this
    // identifier to target; adding (in edit mode) copies source into the store; removing (in
    // edit mode) deletes the stored file at once. A copy never replaces an existing file.
    Result getAttachment(const QString& identifier, const QString& target) const;
    Result addAttachment(const QString& identifier, const QString& source) const;
    Result removeAttachment(const QString& identifier) const;

    Lorpost* findPost(const QString& identifier) const;
    QString attachmentPath(const Lorpost& post) const {
        return locations().attachmentPath(post.identifier());
    }

    // --- templates ---
    Result addTemplate(const QString& name, const QString& contents);
    Result updateTemplate(qsizetype row, const QString& name, const QString& contents);
    Result removeTemplate(qsizetype row);

    // --- preferences ---
    // Stores the preferences window's text (refused when blank or naming nothing that exists)
    // and reloads everything with the category "All".
    Result savePreferences(const QString& fieldText);

Q_SIGNALS:
    void tableUpdated();
    void templatesChanged();

private:
    struct Figures {
        quint64 revision = ~quint64(0);
        QStringList categories;
        qsizetype files = 0;
        qsizetype urls = 0;
    };
    const Figures& figures() const;
    platform::CalendarDate nextFreeDate() const;
    // Makes the attachments folder when it is missing; the warning when it could not.
    QString ensureAttachmentsFolder() const;
    Result append(std::unique_ptr<Lorpost> post);

    // One change of a file: made under its lock on what the file holds, then saved. The change
    // sets undo to take itself back, which runs when the file can not be written; afterSave
    // runs, still under the lock, once it was written.
    using Undo = std::function<void()>;
    using Change = std::function<Result(Undo& undo)>;
    Result changePosts(const Change& change, const std::function<void(Result&)>& afterSave = {});
    // A new post of fields as one change of the posts (see changePosts).
    Result publishPost(const PostFields& fields, const std::function<void(Result&)>& afterSave);
    Result changeTemplates(const Change& change);
    // Reads the file again when another process wrote it since; the reason when it can not be
    // changed (it can not be read).
    QString refreshPosts(const QString& file);
    QString refreshTemplates(const QString& file);
    QString writePosts(const QString& file);
    QString writeTemplates(const QString& file);
    // The change of one file under its lock: the file read again as another process may have left
    // it, the change made and written; a write that fails undoes the change. settle runs at each
    // end, after the file's lock has been taken.
    enum class ChangeEnd { Refused, Undone, Saved };
    Result changeFile(const QString& file, QString (KnowledgeBase::*refresh)(const QString&),
                      const Change& change, QString (KnowledgeBase::*write)(const QString&),
                      const std::function<void(ChangeEnd, Result&)>& settle);
    // Where a shown post is now: its record when it is still in the list unchanged.
    struct PostKey {
        qsizetype index = -1;
        QString identifier;
        PostFields fields;
    };
    PostKey keyOf(const Lorpost* post) const;
    Lorpost* locate(const PostKey& key) const;
    void loadPosts();
    void loadTemplates();

    platform::PreferencesStore& prefs_;
    QString pathOverride_;
    std::chrono::milliseconds lockWait_ = platform::FileLock::kDefaultWait;
    FileStamp postsStamp_;
    FileStamp templatesStamp_;
    QString postsError_;
    QString templatesError_;
    LorpostCollection posts_;
    LorpostDataSource browse_;
    MallCollection templates_;
    QString selectedCategory_ = kAll;
    QString searchText_;
    qsizetype matchCount_ = 0;
    mutable Figures figures_;
    // The last filtering, so that typing more of a search word only tests the posts shown.
    struct LastFilter {
        bool valid = false;
        quint64 revision = 0;
        QString category;
        QString search;
        std::vector<qsizetype> shown; // positions in the collection, ascending
    } last_;
};

} // namespace lorestash
