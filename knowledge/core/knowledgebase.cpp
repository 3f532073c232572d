#include "knowledge/core/knowledgebase.h"

#include "platform/atomicfile.h"
#include "platform/paths.h"
#include "platform/preferences.h"
#include "platform/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <thread>

namespace lorestash {

namespace {

QStringList sortedDistinct(QStringList list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

Result failed(QString why, Lorpost* post = nullptr) {
    return {Result::Status::Failed, std::move(why), {}, post};
}

// The posts that hold the search text, in their order. A large knowledge base is searched on
// several threads, each over its own run of posts (a post's lower-case copy is made by the one
// thread that tests it), so that a keystroke stays quick; the result is the same.
std::vector<Lorpost*> matching(const std::vector<Lorpost*>& posts, const SearchPattern& search) {
    const size_t n = posts.size();
    std::vector<char> hit(n, 0);
    const auto test = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            hit[i] = posts[i]->matchesSearch(search) ? 1 : 0;
    };
    const size_t threads = n < 20000 ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    if (threads == 1) {
        test(0, n);
    } else {
        std::vector<std::thread> workers;
        const size_t step = (n + threads - 1) / threads;
        for (size_t from = step; from < n; from += step)
            workers.emplace_back(test, from, std::min(n, from + step));
        test(0, std::min(n, step));
        for (std::thread& w : workers)
            w.join();
    }
    std::vector<Lorpost*> out;
    for (size_t i = 0; i < n; ++i)
        if (hit[i])
            out.push_back(posts[i]);
    return out;
}

} // namespace

KnowledgeBase::KnowledgeBase(platform::PreferencesStore& prefs, QObject* parent)
    : QObject(parent), prefs_(prefs), browse_(this) {
    registerDefaults(prefs_);
}

QString KnowledgeBase::loadAndSavePath() const {
    return pathOverride_.isEmpty() ? prefs_.stringValue(kLoadAndSavePathKey) : pathOverride_;
}

void KnowledgeBase::setLoadAndSavePathOverride(const QString& path) {
    pathOverride_ = path;
}

void KnowledgeBase::reload() {
    // The table lets go of the old posts before they are freed.
    browse_.clean();
    last_.valid = false;
    const Locations loc = locations();
    posts_.loadDataFromFile(loc.knowledgeBaseFile());
    templates_.loadDataFromFile(loc.templateFile());
    searchText_.clear();
    updateTable();
    Q_EMIT templatesChanged();
}

QString KnowledgeBase::savePosts() {
    return posts_.saveDataToFile(locations().knowledgeBaseFile());
}

QString KnowledgeBase::saveTemplates() {
    return templates_.saveDataToFile(locations().templateFile());
}

// --- browsing ---

void KnowledgeBase::chooseCategory(const QString& category) {
    selectedCategory_ = category;
    searchText_.clear();
    updateTable();
}

void KnowledgeBase::selectCategoryRow(const QString& category) {
    selectedCategory_ = category;
    updateTable();
}

void KnowledgeBase::setSearchFieldText(const QString& text) {
    matchCount_ = 0;
    if (posts_.getCollectionSize() == 0)
        return;
    searchText_ = text.toLower();
    updateTable();
}

void KnowledgeBase::updateTable() {
    matchCount_ = 0;
    if (posts_.getCollectionSize() == 0) {
        browse_.clean();
        last_.valid = false;
        Q_EMIT tableUpdated();
        return;
    }
    const bool all = selectedCategory_ == kAll;
    const SearchPattern search(searchText_);
    // A post that lacks the last search text lacks every text that contains it, so a search
    // that grows only needs to test the posts it showed last.
    const bool narrowing = last_.valid && last_.revision == posts_.revision() &&
                           last_.category == selectedCategory_ && searchText_.contains(last_.search);
    std::vector<Lorpost*> candidates;
    if (narrowing) {
        candidates = browse_.posts();
    } else {
        candidates.reserve(size_t(posts_.getCollectionSize()));
        for (const auto& p : posts_)
            if (all || p->getCategory() == selectedCategory_)
                candidates.push_back(p.get());
    }
    std::vector<Lorpost*> shown;
    if (searchText_.isEmpty())
        shown = std::move(candidates);
    else
        shown = matching(candidates, search);
    matchCount_ = qsizetype(shown.size());
    browse_.setPosts(std::move(shown));
    last_ = {true, posts_.revision(), selectedCategory_, searchText_};
    Q_EMIT tableUpdated();
}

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
        f.categories = QStringList(categories.begin(), categories.end());
        figures_ = std::move(f);
    }
    return figures_;
}

QString KnowledgeBase::infoText() const {
    const qsizetype rows = categoryRows().size();
    const Figures& f = figures();
    return lorestash::infoText(browse_.getCollectionSize(), posts_.getCollectionSize(),
                               rows > 0 ? rows - 1 : 0, f.files, f.urls);
}

QStringList KnowledgeBase::categoryList() const {
    return figures().categories;
}

QStringList KnowledgeBase::categoryRows() const {
    if (posts_.getCollectionSize() == 0)
        return {};
    return QStringList{kAll} + figures().categories;
}

QStringList KnowledgeBase::topicList(const QString& category) const {
    QStringList topics;
    for (const auto& p : posts_)
        if (p->getCategory() == category)
            topics.append(p->getTopic());
    return sortedDistinct(std::move(topics));
}

QStringList KnowledgeBase::templateNames() const {
    QStringList names;
    for (const auto& m : templates_)
        names.append(m->getName());
    std::sort(names.begin(), names.end());
    return names;
}

// --- posts ---

platform::CalendarDate KnowledgeBase::nextFreeDate() const {
    const qint64 ms = platform::Services::clock().now().toMSecsSinceEpoch();
    platform::CalendarDate date =
        platform::CalendarDate::fromMSecsSinceEpoch(ms - ((ms % 1000) + 1000) % 1000);
    // The identifier names the post's attachment too, so a second that a post or a stored file
    // already uses is passed over.
    std::set<QString> taken;
    for (const auto& p : posts_)
        if (p->hasDate())
            taken.insert(p->identifier());
    const Locations loc = locations();
    for (int i = 0; i < 1000000; ++i) {
        const QString id = date.toString(kIdentifierFormat);
        if (!taken.count(id) && !QFileInfo::exists(loc.attachmentPath(id)))
            break;
        date = date.addSeconds(1);
    }
    return date;
}

bool KnowledgeBase::ensureAttachmentsFolder() const {
    const QString folder = locations().attachmentsFolder();
    return QDir(folder).exists() || QDir().mkdir(folder);
}

Result KnowledgeBase::append(std::unique_ptr<Lorpost> post) {
    post->setDate(nextFreeDate());
    Result r;
    r.post = posts_.addLorpost(std::move(post));
    if (const QString error = savePosts(); !error.isEmpty()) {
        r.status = Result::Status::Failed;
        r.reason = error;
    }
    return r;
}

namespace {

// Copies an attached file into place; the reason when it was not stored.
QString storeAttachment(const QString& source, const QString& target) {
    if (!QFileInfo(source).isFile())
        return QStringLiteral("The file \"%1\" does not exist; nothing was attached.").arg(source);
    if (QFileInfo::exists(target))
        return QStringLiteral("\"%1\" already exists and was kept.").arg(target);
    const platform::WriteResult copied = platform::copyFileAtomically(source, target);
    return copied.ok ? QString() : copied.error;
}

} // namespace

Result KnowledgeBase::publish(const PostFields& fields, const QString& attachmentSource) {
    if (const auto why = refusalReason(fields, Workflow::Publish))
        return Result::refused(*why);
    auto post = std::make_unique<Lorpost>();
    post->setFields(fields);
    Result r = append(std::move(post));
    const bool folder = ensureAttachmentsFolder();
    if (!attachmentSource.isEmpty()) {
        const QString target = attachmentPath(*r.post);
        r.warning =
            folder ? storeAttachment(platform::expandTilde(attachmentSource), target)
                   : QStringLiteral("Could not make the folder \"%1\".").arg(locations().attachmentsFolder());
    }
    updateTable();
    return r;
}

Result KnowledgeBase::update(const Lorpost* shown, const PostFields& fields) {
    if (const auto why = refusalReason(fields, Workflow::Update))
        return Result::refused(*why);
    const qsizetype index = posts_.getIndex(shown);
    if (index == kNotFound)
        return Result::refused(QStringLiteral("The post is no longer in the knowledge base."));
    auto post = std::make_unique<Lorpost>();
    post->setFields(fields);
    if (shown->hasDate())
        post->setDateFromIdentifier(shown->identifier());
    Lorpost* updated = post.get();
    // The old post lives until the table has let go of it.
    const std::unique_ptr<Lorpost> old = posts_.replaceLorpostAtIndex(index, std::move(post));
    Result r;
    r.post = updated;
    if (const QString error = savePosts(); !error.isEmpty())
        r = failed(error, updated);
    updateTable();
    return r;
}

Result KnowledgeBase::remove(const Lorpost* post) {
    const std::unique_ptr<Lorpost> removed = posts_.removeLorpost(post);
    if (!removed)
        return Result::refused(QStringLiteral("The post is not in the knowledge base."));
    Result r;
    if (const QString error = savePosts(); !error.isEmpty()) {
        // The file still holds the post, so its attachment stays with it.
        r = failed(error);
    } else if (!removed->getFile().isEmpty() && removed->hasDate() && !findPost(removed->identifier())) {
        const QString path = attachmentPath(*removed);
        if (QFileInfo::exists(path) && !QFile::remove(path))
            r.warning = QStringLiteral("Could not delete the attached file \"%1\".").arg(path);
    }
    updateTable();
    return r;
}

Result KnowledgeBase::publishBookmark(const PostFields& fields) {
    if (const auto why = refusalReason(fields, Workflow::Bookmark))
        return Result::refused(*why);
    auto post = std::make_unique<Lorpost>();
    post->setFields(fields);
    post->setFile(bookmarkAttachmentName(fields.file));
    Result r = append(std::move(post));
    if (!r.post->getFile().isEmpty() && !ensureAttachmentsFolder())
        r.warning = QStringLiteral("Could not make the folder \"%1\".").arg(locations().attachmentsFolder());
    updateTable();
    return r;
}

Result KnowledgeBase::publishDownload(const PostFields& fields, const QString& downloadedFile) {
    if (const auto why = refusalReason(fields, Workflow::Download))
        return Result::refused(*why);
    if (!QFileInfo(downloadedFile).isFile())
        return failed(QStringLiteral("Download did fail with an error. Please try again."));
    auto post = std::make_unique<Lorpost>();
    post->setFields(fields);
    Result r = append(std::move(post));
    r.warning =
        ensureAttachmentsFolder()
            ? storeAttachment(downloadedFile, attachmentPath(*r.post))
            : QStringLiteral("Could not make the folder \"%1\".").arg(locations().attachmentsFolder());
    updateTable();
    return r;
}

Result KnowledgeBase::getAttachment(const QString& identifier, const QString& target) const {
    if (identifier.isEmpty())
        return failed(QStringLiteral("The post has no identifier, so it has no stored file."));
    const QString why =
        storeAttachment(locations().attachmentPath(identifier), platform::expandTilde(target));
    return why.isEmpty() ? Result() : failed(why);
}

Result KnowledgeBase::addAttachment(const QString& identifier, const QString& source) const {
    if (identifier.isEmpty())
        return failed(QStringLiteral("The post has no identifier, so a file can not be stored for it."));
    if (!ensureAttachmentsFolder())
        return failed(
            QStringLiteral("Could not make the folder \"%1\".").arg(locations().attachmentsFolder()));
    const QString why =
        storeAttachment(platform::expandTilde(source), locations().attachmentPath(identifier));
    return why.isEmpty() ? Result() : failed(why);
}

Result KnowledgeBase::removeAttachment(const QString& identifier) const {
    if (identifier.isEmpty())
        return {};
    const QString path = locations().attachmentPath(identifier);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return failed(QStringLiteral("Could not delete the attached file \"%1\".").arg(path));
    return {};
}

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
    if (isBlank(name))
        return Result::refused(QStringLiteral("The template name is blank."));
    if (isBlank(contents))
        return Result::refused(QStringLiteral("The template contents are blank."));
    if (templates_.getMallWithName(name))
        return Result::refused(QStringLiteral("A template named \"%1\" exists already.").arg(name));
    templates_.addMall(Mall(name, contents));
    Result r;
    if (const QString error = saveTemplates(); !error.isEmpty())
        r = failed(error);
    Q_EMIT templatesChanged();
    return r;
}

Result KnowledgeBase::updateTemplate(qsizetype row, const QString& name, const QString& contents) {
    if (row < 0 || row >= templates_.getCollectionSize())
        return Result::refused(QStringLiteral("No template is selected."));
    if (isBlank(contents))
        return Result::refused(QStringLiteral("The template contents are blank."));
    templates_.replaceMallAtIndex(row, std::make_unique<Mall>(name, contents));
    Result r;
    if (const QString error = saveTemplates(); !error.isEmpty())
        r = failed(error);
    Q_EMIT templatesChanged();
    return r;
}

Result KnowledgeBase::removeTemplate(qsizetype row) {
    if (row < 0 || row >= templates_.getCollectionSize())
        return Result::refused(QStringLiteral("No template is selected."));
    templates_.removeMall(templates_.getMallAtIndex(row));
    Result r;
    if (const QString error = saveTemplates(); !error.isEmpty())
        r = failed(error);
    Q_EMIT templatesChanged();
    return r;
}

// --- preferences ---

Result KnowledgeBase::savePreferences(const QString& fieldText) {
    if (isBlank(fieldText))
        return Result::refused(QStringLiteral("The folder is blank."));
    if (!QFileInfo::exists(platform::expandTilde(fieldText)))
        return Result::refused(QStringLiteral("\"%1\" does not exist.").arg(fieldText));
    prefs_.setValue(kLoadAndSavePathKey, preferenceValueFor(fieldText));
    pathOverride_.clear();
    Result r;
    if (QString error; !prefs_.sync(&error))
        r = failed(error);
    selectedCategory_ = kAll;
    reload();
    return r;
}

} // namespace lorestash
