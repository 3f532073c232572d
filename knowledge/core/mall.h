// Text templates: a named text the user inserts into a post's body, and the ordered store of
// them kept in the template file beside the knowledge base.
#pragma once

#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/xmlfile.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace pugi {
class xml_node;
}

namespace lorestash {

class Mall {
public:
    Mall() = default;
    Mall(QString name, QString contents) : name_(std::move(name)), contents_(std::move(contents)) {}
    const QString& getName() const { return name_; }
    const QString& getContents() const { return contents_; }
    void setName(const QString& s) { name_ = s; }
    void setContents(const QString& s) { contents_ = s; }
    QString getXMLString() const;
    void appendXMLString(QString& out) const;

private:
    QString name_;
    QString contents_;
};

// A template built from a parsed "TPost" element.
Mall parseMallFromXML(const pugi::xml_node& element);

class MallCollection {
public:
    using List = std::vector<std::unique_ptr<Mall>>;

    // As LorpostCollection::loadDataFromFile, for the template file.
    LoadResult loadDataFromFile(const QString& path);
    void parseTree(const ParsedXml& xml);
    // An empty text when written, otherwise the reason; the store in memory is unchanged.
    QString saveDataToFile(const QString& path) const;
    QString fileText() const;

    Mall* addMall(std::unique_ptr<Mall> mall);
    Mall* addMall(Mall mall) { return addMall(std::make_unique<Mall>(std::move(mall))); }
    // The removed template, which lives as long as the caller keeps it.
    [[nodiscard]] std::unique_ptr<Mall> removeMall(const Mall* mall);
    std::unique_ptr<Mall> replaceMallAtIndex(qsizetype index, std::unique_ptr<Mall> mall);
    // Puts a template at index (the end when index is past it), as when a removal is undone.
    Mall* insertMall(qsizetype index, std::unique_ptr<Mall> mall);
    Mall* getMallAtIndex(qsizetype index); // outside the list: appends a new empty template
    // The first template whose name is exactly name; nullptr when there is none.
    Mall* getMallWithName(const QString& name) const;
    qsizetype getIndex(const Mall* mall) const; // kNotFound when absent
    qsizetype getCollectionSize() const { return qsizetype(malls_.size()); }
    void clean() { malls_.clear(); }
    List::const_iterator begin() const { return malls_.begin(); }
    List::const_iterator end() const { return malls_.end(); }

    // The template table: one column "tname" with the names.
    qsizetype numberOfRows() const { return getCollectionSize(); }
    QVariant objectValue(const QString& column, qsizetype row) const;

private:
    List malls_;
};

} // namespace lorestash
