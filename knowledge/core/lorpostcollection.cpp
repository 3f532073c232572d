/*
 * Keeps the knowledge base's posts as owned records in file order, with a search index whose
 * entries sit at the same positions, and feeds the browse table with borrowed pointers to the
 * posts it shows. Every change to the list goes through a method that updates posts_ and index_ at
 * the same position and raises revision_, so the index stays in step with the list. Loading and
 * saving go through the envelope file functions. LorpostDataSource owns none of its posts, so a
 * record handed back by removal must leave the model before it is dropped.
 */
#include "knowledge/core/lorpostcollection.h"

#include "knowledge/core/xmlfile.h"

#include <QFile>
#include <algorithm>
#include <pugixml.hpp>

namespace lorestash {

LoadResult LorpostCollection::loadDataFromFile(const QString& path) {
    // Emptying first means a file that can not be read leaves an empty list. The fast reader
    // leaves its output untouched when it declines, so the XML path also starts from an empty
    // list.
    clean();
    // A file of the plain shape this program writes is read in one pass, any other by the XML
    // parser.
    return loadEnvelopeFile(
        path, [this](const ParsedXml& xml) { parseTree(xml); },
        [this](const QString& text) {
            if (!readPostsFast(text, posts_))
                return false;
            // Indexes every post in list order, so index position i matches posts_[i].
            for (const auto& p : posts_)
                index_.append(*p);
            ++revision_;
            return true;
        });
}

void LorpostCollection::parseTree(const ParsedXml& xml) {
    const pugi::xml_node root = xml.root();
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        // Only KQPost elements directly under the root count; text, comments and other elements
        // are skipped. Posts are appended to what is already there.
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "KQPost") == 0) {
            posts_.push_back(std::make_unique<Lorpost>(parseLorpostFromXML(child)));
            index_.append(*posts_.back());
        }
    }
    ++revision_;
}

QString LorpostCollection::fileText() const {
    QString text;
    // Reserves the text once: the envelope lengths plus, for each post, a fixed 160 and its six
    // field lengths. A post with 40 characters of fields adds 200.
    qsizetype estimate = kEnvelopeStart.size() + kEnvelopeEnd.size();
    for (const auto& p : posts_) {
        const PostFields f = p->fields();
        estimate += 160 + f.category.size() + f.topic.size() + f.version.size() + f.url.size() +
                    f.file.size() + f.entry.size();
    }
    text.reserve(estimate);
    text += kEnvelopeStart;
    for (const auto& p : posts_)
        p->appendXMLString(text);
    text += kEnvelopeEnd;
    return text;
}

QString LorpostCollection::saveDataToFile(const QString& path) const {
    return writeEnvelopeFile(path, fileText());
}

Lorpost* LorpostCollection::addLorpost(std::unique_ptr<Lorpost> post) {
    posts_.push_back(std::move(post));
    index_.append(*posts_.back());
    ++revision_;
    return posts_.back().get();
}

Lorpost* LorpostCollection::insertLorpost(qsizetype index, std::unique_ptr<Lorpost> post) {
    // Clamps the position: on a list of 5, index 7 becomes 5 (an append) and -2 becomes 0.
    index = std::clamp<qsizetype>(index, 0, getCollectionSize());
    // The raw pointer is taken before the move, since post is empty afterwards.
    Lorpost* p = post.get();
    posts_.insert(posts_.begin() + index, std::move(post));
    index_.insert(index, *p);
    ++revision_;
    return p;
}

std::unique_ptr<Lorpost> LorpostCollection::removeLorpost(const Lorpost* post) {
    const auto it =
        std::find_if(posts_.begin(), posts_.end(), [&](const auto& p) { return p.get() == post; });
    if (it == posts_.end())
        return nullptr;
    std::unique_ptr<Lorpost> removed = std::move(*it);
    // The index entry is removed first because erase invalidates it, and its position is still
    // needed.
    index_.remove(it - posts_.begin());
    posts_.erase(it);
    ++revision_;
    return removed;
}

std::unique_ptr<Lorpost> LorpostCollection::replaceLorpostAtIndex(qsizetype index,
                                                                  std::unique_ptr<Lorpost> post) {
    if (index < 0 || index >= getCollectionSize() || !post)
        return nullptr;
    // The swap leaves the old record in post, which is handed back; the index entry is rebuilt for
    // the new one.
    std::swap(posts_[size_t(index)], post);
    index_.replace(index, *posts_[size_t(index)]);
    ++revision_;
    return post;
}

Lorpost* LorpostCollection::getLorpostAtIndex(qsizetype index) {
    // An index outside the list, including a negative one, appends a new empty post and returns
    // it, so the size grows by one.
    if (index < 0 || index >= getCollectionSize())
        return addLorpost(std::make_unique<Lorpost>());
    return posts_[size_t(index)].get();
}

qsizetype LorpostCollection::getIndex(const Lorpost* post) const {
    for (size_t i = 0; i < posts_.size(); ++i)
        if (posts_[i].get() == post)
            return qsizetype(i);
    return kNotFound;
}

void LorpostCollection::clean() {
    posts_.clear();
    index_.clear();
    ++revision_;
}

const SearchIndex& LorpostCollection::searchIndex() const {
    // Refreshes lazily: each entry remembers the post revision it was built from, so a post edited
    // in place through its setters is indexed again here. index_ is mutable, which lets this const
    // reader do that.
    for (size_t i = 0; i < posts_.size(); ++i)
        if (index_.revision(qsizetype(i)) != posts_[i]->revision())
            index_.replace(qsizetype(i), *posts_[i]);
    return index_;
}

// --- LorpostDataSource ---

const QStringList& LorpostDataSource::columnIdentifiers() {
    // The order fixes the column numbers: data treats columns 1 and 2 (url, file) as picture
    // columns, and headerData's titles follow the same order.
    static const QStringList ids{QStringLiteral("topic"), QStringLiteral("url"), QStringLiteral("file"),
                                 QStringLiteral("version")};
    return ids;
}

void LorpostDataSource::clean() {
    setPosts({});
}

void LorpostDataSource::addLorpost(Lorpost* post) {
    const int row = int(posts_.size());
    // The new row is the current size, so it is appended; bracketing the push with begin and end
    // lets attached views insert it.
    beginInsertRows({}, row, row);
    posts_.push_back(post);
    endInsertRows();
}

Lorpost* LorpostDataSource::getLorpostAtIndex(qsizetype row) const {
    // Rows out of range answer nullptr, which objectValue turns into an empty value.
    return row >= 0 && row < getCollectionSize() ? posts_[size_t(row)] : nullptr;
}

void LorpostDataSource::setPosts(std::vector<Lorpost*> posts) {
    beginResetModel();
    posts_ = std::move(posts);
    endResetModel();
}

QVariant LorpostDataSource::objectValue(const QString& column, qsizetype row) const {
    const Lorpost* p = getLorpostAtIndex(row);
    if (!p)
        return {};
    if (column == QLatin1String("topic"))
        return p->getTopic();
    if (column == QLatin1String("url"))
        return p->getURL().isEmpty() ? urloffImage : urlonImage;
    if (column == QLatin1String("file"))
        return p->getFile().isEmpty() ? fileoffImage : fileonImage;
    if (column == QLatin1String("version"))
        return p->getVersion();
    return QStringLiteral("Unknown Identifier!");
}

int LorpostDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant LorpostDataSource::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QString& column = columnIdentifiers()[index.column()];
    const bool image = index.column() == 1 || index.column() == 2;
    // Text columns answer only the display role and picture columns only ImageNameRole; every
    // other pair gives an empty value, so no text is drawn in the picture columns.
    if ((role == Qt::DisplayRole && !image) || (role == ImageNameRole && image))
        return objectValue(column, index.row());
    return {};
}

QVariant LorpostDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 4)
        return {};
    static const char* const titles[] = {"Topic", "URL", "File", "Version"};
    return QString::fromLatin1(titles[section]);
}

} // namespace lorestash
