/*
 * Writes and reads text templates and keeps them as an owned, ordered list for the template file
 * and the one-column template table. Each template is written as a TPost element whose TName and
 * TContents are escaped with appendNormalized and read back with fieldValue, so the same
 * characters return. Unlike the post collection, this list keeps no search index and no revision,
 * and loading uses only the XML parser.
 */
#include "knowledge/core/mall.h"

#include "knowledge/core/xmlfile.h"

#include <algorithm>
#include <cstring>
#include <pugixml.hpp>

namespace lorestash {

void Mall::appendXMLString(QString& out) const {
    // Each field is escaped, so a name holding "<" or "&" still leaves a well-formed file.
    out += QLatin1String("\t<TPost>\n\t\t<TName>");
    appendNormalized(out, name_);
    out += QLatin1String("</TName>\n\t\t<TContents>");
    appendNormalized(out, contents_);
    out += QLatin1String("</TContents>\n\t</TPost>\n");
}

QString Mall::getXMLString() const {
    QString out;
    appendXMLString(out);
    return out;
}

Mall parseMallFromXML(const pugi::xml_node& element) {
    Mall mall;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        // A field element with no child is skipped, so that text stays empty. Unknown child names
        // are ignored, and a repeated TName or TContents overwrites the earlier value.
        if (child.type() != pugi::node_element || !child.first_child())
            continue;
        if (std::strcmp(child.name(), "TName") == 0)
            mall.setName(fieldValue(child));
        else if (std::strcmp(child.name(), "TContents") == 0)
            mall.setContents(fieldValue(child));
    }
    return mall;
}

LoadResult MallCollection::loadDataFromFile(const QString& path) {
    // Clearing first means a file that can not be read leaves an empty store.
    clean();
    return loadEnvelopeFile(path, [this](const ParsedXml& xml) { parseTree(xml); });
}

void MallCollection::parseTree(const ParsedXml& xml) {
    const pugi::xml_node root = xml.root();
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::strcmp(child.name(), "TPost") == 0)
            malls_.push_back(std::make_unique<Mall>(parseMallFromXML(child)));
}

QString MallCollection::fileText() const {
    QString text = kEnvelopeStart;
    for (const auto& m : malls_)
        m->appendXMLString(text);
    text += kEnvelopeEnd;
    return text;
}

QString MallCollection::saveDataToFile(const QString& path) const {
    return writeEnvelopeFile(path, fileText());
}

Mall* MallCollection::addMall(std::unique_ptr<Mall> mall) {
    malls_.push_back(std::move(mall));
    return malls_.back().get();
}

Mall* MallCollection::insertMall(qsizetype index, std::unique_ptr<Mall> mall) {
    // Clamps the position: on a store of 3, index 9 becomes 3 (an append) and -1 becomes 0.
    index = std::clamp<qsizetype>(index, 0, getCollectionSize());
    Mall* m = mall.get();
    malls_.insert(malls_.begin() + index, std::move(mall));
    return m;
}

std::unique_ptr<Mall> MallCollection::removeMall(const Mall* mall) {
    const auto it =
        std::find_if(malls_.begin(), malls_.end(), [&](const auto& m) { return m.get() == mall; });
    if (it == malls_.end())
        return nullptr;
    std::unique_ptr<Mall> removed = std::move(*it);
    malls_.erase(it);
    return removed;
}

std::unique_ptr<Mall> MallCollection::replaceMallAtIndex(qsizetype index, std::unique_ptr<Mall> mall) {
    if (index < 0 || index >= getCollectionSize() || !mall)
        return nullptr;
    // The swap leaves the replaced template in mall, which is returned; a null or out-of-range
    // request changes nothing.
    std::swap(malls_[size_t(index)], mall);
    return mall;
}

Mall* MallCollection::getMallAtIndex(qsizetype index) {
    // Outside the list, the store grows by one new empty template, which is returned.
    if (index < 0 || index >= getCollectionSize())
        return addMall(std::make_unique<Mall>());
    return malls_[size_t(index)].get();
}

Mall* MallCollection::getMallWithName(const QString& name) const {
    for (const auto& m : malls_)
        if (m->getName() == name)
            return m.get();
    return nullptr;
}

qsizetype MallCollection::getIndex(const Mall* mall) const {
    for (size_t i = 0; i < malls_.size(); ++i)
        if (malls_[i].get() == mall)
            return qsizetype(i);
    return kNotFound;
}

QVariant MallCollection::objectValue(const QString& column, qsizetype row) const {
    // Rows outside the list give an empty value; "tname" is the only known column.
    if (row < 0 || row >= getCollectionSize())
        return {};
    if (column == QLatin1String("tname"))
        return malls_[size_t(row)]->getName();
    return QStringLiteral("Unknown Identifier!");
}

} // namespace lorestash
