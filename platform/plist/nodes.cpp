/*
 * Converts libplist nodes into ArchiveValue scalars, and byte strings into data nodes. The
 * converter is told by its rules whether UIDs and dates count as scalars. Arrays, dictionaries and
 * other unhandled node types yield nullopt, so the caller can deal with them itself.
 */
#include "platform/plist/internal.h"

namespace platform::plist::internal {

// libplist copies the bytes with memcpy, which must not be given a null pointer even for none.
plist_t newData(const Bytes& bytes) {
    static const char none = 0;
    return plist_new_data(bytes.empty() ? &none : reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string stringOf(plist_t node) {
    std::uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    // When libplist gives no pointer, the result is the empty string rather than a read through
    // null.
    return p ? std::string(p, length) : std::string();
}

std::optional<ArchiveValue> scalarOf(plist_t node, ScalarRules rules) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return ArchiveValue(v != 0);
    }
    case PLIST_UINT: {
        std::uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Values above the int64 maximum wrap to negatives, e.g. 2^64-1 reads back as -1. This
        // matches the int64-to-uint64 cast the libplist writer uses, so negative integers
        // round-trip.
        return ArchiveValue(static_cast<std::int64_t>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return ArchiveValue(v);
    }
    case PLIST_STRING:
        return ArchiveValue(stringOf(node));
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        const auto* u = reinterpret_cast<const std::uint8_t*>(p);
        return ArchiveValue::fromData(p ? Bytes(u, u + length) : Bytes());
    }
    case PLIST_UID: {
        if (!rules.uidAsInteger)
            return std::nullopt;
        std::uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return ArchiveValue(static_cast<std::int64_t>(v));
    }
    case PLIST_DATE: {
        if (!rules.dates)
            return std::nullopt;
        std::int32_t sec = 0;
        std::int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The microseconds become the fraction, e.g. sec 10 and usec 250000 give 10.25 seconds
        // since 2001.
        return ArchiveValue(ArchiveDate{static_cast<double>(sec) + static_cast<double>(usec) / 1e6});
    }
    default:
        return std::nullopt;
    }
}

} // namespace platform::plist::internal
