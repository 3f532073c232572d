/*
 * Gives SharedString its counted block and ArchiveValue the handling of its payload. Each value
 * holds one union member, chosen by its type, and a tagged word that joins the class name's block
 * with, in its low three bits, the type of a payload that owns something. Copying, moving and
 * clearing all go through forPayload, which maps a type to the member that is constructed, moved
 * or destroyed, so the live member always matches type(). Conversions answer neutral values for
 * other types, and equality tries shared container pointers before it compares contents.
 */
#include "platform/plist/value.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace platform {

namespace {

// The class names the programs and the archive use most, made once: naming a container's
// class then costs no text of its own.
const SharedString* knownClassName(const std::string& name) {
    // Function statics are made once, so every value that names one of these classes shares its
    // block. The lookup runs through the list in order, and a name not in it answers nullptr.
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

// NaN answers 0. The constant 9223372036854775807.0 rounds to 2^63 as a double, so any value from
// 2^63 up clamps to the largest int64, and any value from -2^63 down clamps to the smallest.
// Casting those values directly would be undefined. Values in between truncate toward zero, so
// -2.7 gives -2.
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

// Empty text gets no block. An empty string owns nothing and reads through none().
SharedString::SharedString(std::string text) {
    if (!text.empty())
        block_ = new Block{{1}, std::move(text)};
}

// Only the owner that takes the count from 1 to 0 deletes the block. acq_rel makes the other
// owners' reads happen before the delete. block_ is always left null, so a second release does
// nothing.
void SharedString::release() noexcept {
    if (block_ && block_->owners.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block_;
    block_ = nullptr;
}

const std::string& SharedString::none() {
    static const std::string none;
    return none;
}

// A null pointer leaves the value null, with tag 0 and scalar kind Null, rather than an Object
// that holds nothing.
ArchiveValue::ArchiveValue(std::shared_ptr<Archivable> v) {
    if (v) {
        tagged_ = tag(Type::Object);
        new (&p_.object) std::shared_ptr<Archivable>(std::move(v));
    }
}

ArchiveValue::ArchiveValue(std::shared_ptr<const Array> v) : tagged_(tag(Type::Array)) {
    new (&p_.array) std::shared_ptr<const Array>(v ? std::move(v) : std::make_shared<const Array>());
}

ArchiveValue::ArchiveValue(std::shared_ptr<const Dictionary> v) : tagged_(tag(Type::Dictionary)) {
    new (&p_.dictionary)
        std::shared_ptr<const Dictionary>(v ? std::move(v) : std::make_shared<const Dictionary>());
}

// The bytes are moved into a shared, immutable block, so copies of this value share them.
ArchiveValue ArchiveValue::fromData(Bytes v) {
    ArchiveValue value;
    value.tagged_ = tag(Type::Data);
    new (&value.p_.data) std::shared_ptr<const Bytes>(std::make_shared<const Bytes>(std::move(v)));
    return value;
}

template <class F>
void ArchiveValue::forPayload(Type t, F&& f) {
    switch (t) {
    case Type::String:
        f(&Payload::string);
        break;
    case Type::Data:
        f(&Payload::data);
        break;
    case Type::Array:
        f(&Payload::array);
        break;
    case Type::Dictionary:
        f(&Payload::dictionary);
        break;
    case Type::Object:
        f(&Payload::object);
        break;
    case Type::Null:
    case Type::Bool:
    case Type::Integer:
    case Type::Real:
    case Type::Date:
        f(&Payload::scalar);
        break;
    }
}

// tagged_ is copied as raw bits, so the class name's block gains one owner by hand. The payload
// member is copy-constructed, which shares its pointer or text.
ArchiveValue::ArchiveValue(const ArchiveValue& other) : tagged_(other.tagged_) {
    forPayload(type(), [&](auto member) {
        using Member = std::remove_cvref_t<decltype(p_.*member)>;
        new (&(p_.*member)) Member(other.p_.*member);
    });
    if (SharedString::Block* b = classBlock())
        b->owners.fetch_add(1, std::memory_order_relaxed);
}

// Builds the copy first and then moves it in. The move assignment's clear() releases the old
// payload and class name.
ArchiveValue& ArchiveValue::operator=(const ArchiveValue& other) {
    if (this != &other)
        *this = ArchiveValue(other);
    return *this;
}

// This value's storage must hold no live member, as in a constructor or after clear(). other's
// storage is left as a zero scalar, and both callers then set other.tagged_ to 0, so other reads
// as Null.
void ArchiveValue::takePayload(ArchiveValue& other) noexcept {
    forPayload(other.type(), [&](auto member) {
        using Member = std::remove_cvref_t<decltype(p_.*member)>;
        new (&(p_.*member)) Member(std::move(other.p_.*member));
        (other.p_.*member).~Member();
    });
    new (&other.p_.scalar) Scalar{{0}, 0};
}

// adoptBlock wraps the class block in a temporary SharedString whose destructor drops this value's
// share. Tag 0 and kind 0 then read as Null.
void ArchiveValue::clear() noexcept {
    forPayload(type(), [&](auto member) {
        using Member = std::remove_cvref_t<decltype(p_.*member)>;
        (p_.*member).~Member();
    });
    SharedString::adoptBlock(classBlock()); // lets go of the class name
    tagged_ = 0;
    new (&p_.scalar) Scalar{{0}, 0};
}

// A known name shares its static block. Any other name gets a new block of its own.
ArchiveValue& ArchiveValue::setClassName(const std::string& name) {
    const SharedString* known = knownClassName(name);
    return setClassName(known ? *known : SharedString(name));
}

// The old class name's share is released first. The new share moves into the high bits of tagged_
// while the type bits stay. An empty name has no block, so className() becomes empty again. This
// relies on the block's alignment being above 7.
ArchiveValue& ArchiveValue::setClassName(SharedString name) {
    SharedString::adoptBlock(classBlock());
    tagged_ = reinterpret_cast<std::uintptr_t>(name.releaseBlock()) | (tagged_ & kTypeBits);
    return *this;
}

// A NaN real is not equal to 0, so it answers true.
bool ArchiveValue::toBool() const {
    switch (type()) {
    case Type::Bool:
        return p_.scalar.boolean;
    case Type::Integer:
        return p_.scalar.integer != 0;
    case Type::Real:
        return p_.scalar.real != 0;
    default:
        return false;
    }
}

// A real is clamped and truncated by realToInteger, so 3.9 gives 3.
std::int64_t ArchiveValue::toInteger() const {
    switch (type()) {
    case Type::Bool:
        return p_.scalar.boolean ? 1 : 0;
    case Type::Integer:
        return p_.scalar.integer;
    case Type::Real:
        return realToInteger(p_.scalar.real);
    default:
        return 0;
    }
}

double ArchiveValue::toReal() const {
    switch (type()) {
    case Type::Bool:
        return p_.scalar.boolean ? 1 : 0;
    case Type::Integer:
        return static_cast<double>(p_.scalar.integer);
    case Type::Real:
        return p_.scalar.real;
    default:
        return 0;
    }
}

const std::string& ArchiveValue::toString() const {
    if (type() == Type::String)
        return p_.string.str();
    return SharedString::none();
}

SharedString ArchiveValue::toSharedString() const {
    if (type() == Type::String)
        return p_.string;
    return {};
}

// The static empty object is returned by reference, so the reference outlives any value of another
// type.
const Bytes& ArchiveValue::toData() const {
    static const Bytes empty;
    return type() == Type::Data ? *p_.data : empty;
}

ArchiveDate ArchiveValue::toDate() const {
    return type() == Type::Date ? p_.scalar.date : ArchiveDate{};
}

const ArchiveValue::Array& ArchiveValue::toArray() const {
    static const Array empty;
    return type() == Type::Array ? *p_.array : empty;
}

const ArchiveValue::Dictionary& ArchiveValue::toDictionary() const {
    static const Dictionary empty;
    return type() == Type::Dictionary ? *p_.dictionary : empty;
}

std::shared_ptr<const ArchiveValue::Array> ArchiveValue::sharedArray() const {
    return type() == Type::Array ? p_.array : nullptr;
}

std::shared_ptr<const ArchiveValue::Dictionary> ArchiveValue::sharedDictionary() const {
    return type() == Type::Dictionary ? p_.dictionary : nullptr;
}

// A linear search in the dictionary's order. With duplicate keys the first one wins. A value that
// is not a dictionary searches the empty one and answers nullptr.
const ArchiveValue* ArchiveValue::find(std::string_view key) const {
    for (const auto& [k, v] : toDictionary())
        if (k == key)
            return &v;
    return nullptr;
}

std::shared_ptr<Archivable> ArchiveValue::toObject() const {
    return type() == Type::Object ? p_.object : nullptr;
}

// Class names take no part in the comparison. Reals compare with ==, so a NaN never equals itself
// and 0.0 equals -0.0.
bool ArchiveValue::operator==(const ArchiveValue& other) const {
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::Bool:
        return p_.scalar.boolean == other.p_.scalar.boolean;
    case Type::Integer:
        return p_.scalar.integer == other.p_.scalar.integer;
    case Type::Real:
        return p_.scalar.real == other.p_.scalar.real;
    case Type::String:
        return p_.string == other.p_.string;
    case Type::Data:
        return toData() == other.toData();
    case Type::Date:
        return toDate() == other.toDate();
    case Type::Array:
        // Shared containers (a decoded archive shares them) compare without walking them again.
        return p_.array == other.p_.array || *p_.array == *other.p_.array;
    case Type::Dictionary:
        return p_.dictionary == other.p_.dictionary || *p_.dictionary == *other.p_.dictionary;
    case Type::Object:
        return p_.object == other.p_.object;
    }
    // Reached only for a Type value outside the enumeration.
    return false;
}

} // namespace platform
