#include "platform/plist/internal.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace platform::plist::internal {

namespace {

// Takes the reals out of the tree in document order, leaving 0 in their place: libplist's XML
// writer converts each real to a 64-bit integer to size its buffer, which is undefined for
// NaN, infinities and huge values.
void collectReals(plist_t node, std::vector<double>& out) {
    switch (plist_get_node_type(node)) {
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        out.push_back(v);
        plist_set_real_val(node, 0);
        break;
    }
    case PLIST_ARRAY:
        internal::forEachItem(node, [&](plist_t item) {
            if (item)
                collectReals(item, out);
            return true;
        });
        break;
    case PLIST_DICT:
        internal::forEachEntry(node, [&](const char*, plist_t item) {
            collectReals(item, out);
            return true;
        });
        break;
    default:
        break;
    }
}

} // namespace

// Serialises a property list as XML. libplist writes reals with 17 significant digits
// (644.29999999999995); the values are rewritten here in their shortest form that reads back
// to the same double (644.3), as the desktop writes them.
std::string toXml(plist_t root) {
    std::vector<double> reals;
    collectReals(root, reals);
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    if (!xml)
        return {};
    std::string text(xml, length);
    plist_to_xml_free(xml);
    if (reals.empty())
        return text;
    // The writer emits <real> in the order of the tree; text content is escaped, so the tag
    // can not appear inside a string.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    std::size_t index = 0;
    static const std::string open = "<real>";
    static const std::string close = "</real>";
    for (;;) {
        const std::size_t at = text.find(open, pos);
        if (at == std::string::npos || index >= reals.size())
            break;
        const std::size_t valueAt = at + open.size();
        const std::size_t end = text.find(close, valueAt);
        if (end == std::string::npos)
            break;
        out.append(text, pos, valueAt - pos);
        const double v = reals[index++];
        if (std::isnan(v)) {
            out += "nan";
        } else if (std::isinf(v)) {
            out += v > 0 ? "+infinity" : "-infinity";
        } else {
            char buffer[64];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
            out.append(buffer, r.ptr);
        }
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

} // namespace platform::plist::internal
