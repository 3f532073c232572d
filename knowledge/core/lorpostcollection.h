// All posts of the knowledge base in file order, and the model of the browse table: the posts
// that the category filter and the search text let through.
#pragma once

#include "knowledge/core/lorpost.h"
#include "knowledge/core/searchindex.h"
#include "knowledge/core/tabledatasource.h"
#include "knowledge/core/xmlfile.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

namespace lorestash {

// The position answered for a record that is not in a list.
inline constexpr qsizetype kNotFound = 2147483647;

class LorpostCollection {
public:
    using List = std::vector<std::unique_ptr<Lorpost>>;

    // Replaces the list by the posts of the file. A missing file gives an empty list; a file
    // that is there but can not be read whole gives an empty list too, and the reason.
    LoadResult loadDataFromFile(const QString& path);
    // Appends the posts of a parsed file (the "KQPost" elements of its root, in order).
    void parseTree(const ParsedXml& xml);
    // Writes the whole list; an empty text when it was written, otherwise the reason. The list
    // in memory is the same either way.
    QString saveDataToFile(const QString& path) const;
    QString fileText() const;

    Lorpost* addLorpost(std::unique_ptr<Lorpost> post);
    Lorpost* addLorpost(Lorpost post) { return addLorpost(std::make_unique<Lorpost>(std::move(post))); }
    // Removing and replacing hand the old record back, so whoever still shows it can let go of
    // it first.
    [[nodiscard]] std::unique_ptr<Lorpost> removeLorpost(const Lorpost* post);
    // Puts a post at index (the end when index is past it), as when a removal is undone.
    Lorpost* insertLorpost(qsizetype index, std::unique_ptr<Lorpost> post);
    std::unique_ptr<Lorpost> replaceLorpostAtIndex(qsizetype index, std::unique_ptr<Lorpost> post);
    // The post at index; an index outside the list appends a new empty post and answers it.
    Lorpost* getLorpostAtIndex(qsizetype index);
    qsizetype getIndex(const Lorpost* post) const; // kNotFound when absent
    qsizetype getCollectionSize() const { return qsizetype(posts_.size()); }
    void clean();

    // Iteration in list order (the desktop's object enumerator).
    List::const_iterator begin() const { return posts_.begin(); }
    List::const_iterator end() const { return posts_.end(); }

    // Grows with every change of the list, so derived figures know when to recount.
    quint64 revision() const { return revision_; }

    // The searched texts of every post, in list order; a post changed in place since it was
    // indexed is indexed again first.
    const SearchIndex& searchIndex() const;

private:
    List posts_;
    quint64 revision_ = 0;
    mutable SearchIndex index_;
};

// The browse table: columns "topic", "url", "file", "version". The "url" and "file" columns
// show a picture, named here by its resource; the window turns the name into an icon.
class LorpostDataSource : public TableDataSource {
    Q_OBJECT
public:
    enum Role { ImageNameRole = Qt::UserRole + 1 };
    static inline const QString urloffImage = QStringLiteral("urloff.tiff");
    static inline const QString urlonImage = QStringLiteral("urlon.tiff");
    static inline const QString fileoffImage = QStringLiteral("fileoff.tiff");
    static inline const QString fileonImage = QStringLiteral("fileon.tiff");
    static const QStringList& columnIdentifiers(); // topic, url, file, version

    using TableDataSource::TableDataSource;

    void clean();
    qsizetype getCollectionSize() const override { return qsizetype(posts_.size()); }
    void addLorpost(Lorpost* post);
    Lorpost* getLorpostAtIndex(qsizetype row) const; // row must be inside the list
    // Replaces the list in one step (one model reset).
    void setPosts(std::vector<Lorpost*> posts);
    const std::vector<Lorpost*>& posts() const { return posts_; }

    // The cell value by column identifier: the text, or the picture's name for "url" and
    // "file"; "Unknown Identifier!" for any other column.
    QVariant objectValue(const QString& column, qsizetype row) const override;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Lorpost*> posts_;
};

} // namespace lorestash
