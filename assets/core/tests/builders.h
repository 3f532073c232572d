// Builders of inventory trees for the tests of the core and of the windows.
#pragma once

#include "assets/core/assetnode.h"

namespace tallymere::test {

inline NodePtr group(const char* name, const Nodes& children = {}) {
    auto g = createBlankGroupNode();
    g->setObject(Value(name), key::itemName);
    g->insertChildren(children, 0);
    return g;
}

// Adds a user-defined field to an asset.
inline void addField(const NodePtr& node, const char* name, Value value, const char* code) {
    auto fields = fieldsOf(*node);
    fields.push_back(
        AssetField::fieldWithData(QString::fromUtf8(name), std::move(value), QString::fromUtf8(code)));
    setFields(*node, fields);
}

} // namespace tallymere::test
