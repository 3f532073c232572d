#include "platform/plist/value.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

// The class names the programs and the archive use most, made once: naming a container's
// class then costs no text of its own.
const SharedString* knownClassName(const std::string& name) {
    static const SharedString names[] = {"NSMutableArray",
                                         "NSArray",
                                         "NSMutableDictionary",
                                         "NSDictionary",
                                         "NSMutableString",
                                         "NSString",
                                         "NSMutableData",
                                         "NSData",
                                         "NSDate",
                                         "NSSet",
                                         "NSMutableSet",
                                         "NSOrderedSet",
                                         "NSMutableOrderedSet"};
    for (const SharedString& known : names)
        if (known == name)
            return &known;
    return nullptr;
}

std::int64_t realToInteger(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

} // namespace

SharedString::SharedString(std::string text) {
    if (!text.empty())
        text_ = std::make_shared<const std::string>(std::move(text));
}

const std::string& SharedString::none() {
    static const std::string none;
    return none;
}

ArchiveValue::ArchiveValue(std::shared_ptr<Archivable> v) {
    if (v)
        v_ = std::move(v);
}

ArchiveValue::ArchiveValue(std::shared_ptr<const Array> v) {
    v_ = v ? std::move(v) : std::make_shared<const Array>();
}

ArchiveValue::ArchiveValue(std::shared_ptr<const Dictionary> v) {
    v_ = v ? std::move(v) : std::make_shared<const Dictionary>();
}

ArchiveValue ArchiveValue::fromData(Bytes v) {
    ArchiveValue value;
    value.v_ = std::make_shared<const Bytes>(std::move(v));
    return value;
}

ArchiveValue& ArchiveValue::setClassName(const std::string& name) {
    const SharedString* known = knownClassName(name);
    className_ = known ? *known : SharedString(name);
    return *this;
}

bool ArchiveValue::toBool() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_);
    case Type::Integer:
        return std::get<std::int64_t>(v_) != 0;
    case Type::Real:
        return std::get<double>(v_) != 0;
    default:
        return false;
    }
}

std::int64_t ArchiveValue::toInteger() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
        return std::get<std::int64_t>(v_);
    case Type::Real:
        return realToInteger(std::get<double>(v_));
    default:
        return 0;
    }
}

double ArchiveValue::toReal() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(v_) ? 1 : 0;
    case Type::Integer:
        return static_cast<double>(std::get<std::int64_t>(v_));
    case Type::Real:
        return std::get<double>(v_);
    default:
        return 0;
    }
}

const std::string& ArchiveValue::toString() const {
    if (auto* s = std::get_if<SharedString>(&v_))
        return s->str();
    static const std::string none;
    return none;
}

SharedString ArchiveValue::toSharedString() const {
    if (auto* s = std::get_if<SharedString>(&v_))
        return *s;
    return {};
}

const Bytes& ArchiveValue::toData() const {
    static const Bytes empty;
    if (auto* d = std::get_if<std::shared_ptr<const Bytes>>(&v_))
        return **d;
    return empty;
}

ArchiveDate ArchiveValue::toDate() const {
    if (auto* d = std::get_if<ArchiveDate>(&v_))
        return *d;
    return {};
}

const ArchiveValue::Array& ArchiveValue::toArray() const {
    static const Array empty;
    if (auto* a = std::get_if<std::shared_ptr<const Array>>(&v_))
        return **a;
    return empty;
}

const ArchiveValue::Dictionary& ArchiveValue::toDictionary() const {
    static const Dictionary empty;
    if (auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&v_))
        return **d;
    return empty;
}

std::shared_ptr<const ArchiveValue::Array> ArchiveValue::sharedArray() const {
    if (auto* a = std::get_if<std::shared_ptr<const Array>>(&v_))
        return *a;
    return nullptr;
}

std::shared_ptr<const ArchiveValue::Dictionary> ArchiveValue::sharedDictionary() const {
    if (auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&v_))
        return *d;
    return nullptr;
}

const ArchiveValue* ArchiveValue::find(std::string_view key) const {
    for (const auto& [k, v] : toDictionary())
        if (k == key)
            return &v;
    return nullptr;
}

std::shared_ptr<Archivable> ArchiveValue::toObject() const {
    if (auto* o = std::get_if<std::shared_ptr<Archivable>>(&v_))
        return *o;
    return nullptr;
}

bool ArchiveValue::operator==(const ArchiveValue& other) const {
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::Bool:
        return std::get<bool>(v_) == std::get<bool>(other.v_);
    case Type::Integer:
        return std::get<std::int64_t>(v_) == std::get<std::int64_t>(other.v_);
    case Type::Real:
        return std::get<double>(v_) == std::get<double>(other.v_);
    case Type::String:
        return std::get<SharedString>(v_) == std::get<SharedString>(other.v_);
    case Type::Data:
        return toData() == other.toData();
    case Type::Date:
        return toDate() == other.toDate();
    case Type::Array: {
        // Shared containers (a decoded archive shares them) compare without walking them again.
        const auto& a = std::get<std::shared_ptr<const Array>>(v_);
        const auto& b = std::get<std::shared_ptr<const Array>>(other.v_);
        return a == b || *a == *b;
    }
    case Type::Dictionary: {
        const auto& a = std::get<std::shared_ptr<const Dictionary>>(v_);
        const auto& b = std::get<std::shared_ptr<const Dictionary>>(other.v_);
        return a == b || *a == *b;
    }
    case Type::Object:
        return toObject() == other.toObject();
    }
    return false;
}

} // namespace platform
