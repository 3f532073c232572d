// The values of property lists and keyed archives: strings, numbers, booleans, data, dates,
// arrays, dictionaries and (in archives only) records. Standard C++, so the financial library
// can use it without Qt.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

class Archivable;

// Text held by values and dictionary keys: immutable and shared, so that copying a value, or a
// dictionary read from an archive into a node, copies a pointer and not the text. One pointer
// wide, and the count and the text sit in one block: a document holds millions of these.
class SharedString {
public:
    SharedString() = default; // empty
    SharedString(std::string text);
    SharedString(const char* text) : SharedString(std::string(text)) {}
    SharedString(std::string_view text) : SharedString(std::string(text)) {}
    SharedString(const SharedString& other) noexcept : block_(other.block_) { retain(); }
    SharedString(SharedString&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedString& operator=(const SharedString& other) noexcept {
        SharedString(other).swap(*this);
        return *this;
    }
    SharedString& operator=(SharedString&& other) noexcept {
        SharedString(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedString() { release(); }
    void swap(SharedString& other) noexcept { std::swap(block_, other.block_); }

    const std::string& str() const { return block_ ? block_->text : none(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }
    // The same text object, not only equal text.
    bool sharesTextWith(const SharedString& other) const { return block_ == other.block_; }

    friend bool operator==(const SharedString& a, const SharedString& b) {
        return a.block_ == b.block_ || a.str() == b.str();
    }
    friend bool operator==(const SharedString& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedString& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedString& a, const char* b) { return a.str() == b; }
    friend std::strong_ordering operator<=>(const SharedString& a, const SharedString& b) {
        return a.str() <=> b.str();
    }
    friend std::strong_ordering operator<=>(const SharedString& a, std::string_view b) {
        return std::string_view(a.str()) <=> b;
    }
    friend std::strong_ordering operator<=>(const SharedString& a, const std::string& b) {
        return a.str() <=> b;
    }
    friend std::strong_ordering operator<=>(const SharedString& a, const char* b) {
        return std::string_view(a.str()) <=> std::string_view(b);
    }

private:
    friend class ArchiveValue;
    // ArchiveValue keeps its type in the low bits of a block's address, free by its alignment.
    struct Block {
        std::atomic<std::size_t> owners{1};
        const std::string text;
    };
    // The block with this text's share in it, taken out of the string (nullptr for empty text),
    // and a string made again from such a block.
    Block* releaseBlock() noexcept {
        Block* b = block_;
        block_ = nullptr;
        return b;
    }
    static SharedString adoptBlock(Block* b) noexcept {
        SharedString s;
        s.block_ = b;
        return s;
    }
    void retain() const noexcept {
        if (block_)
            block_->owners.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;
    static const std::string& none();
    Block* block_ = nullptr;
};

// An instant as the archive stores dates: seconds since 2001-01-01 00:00:00 GMT.
struct ArchiveDate {
    double secondsSince2001 = 0;
    bool operator==(const ArchiveDate&) const = default;
};

// One value of a property list or of an archive's object graph. The same type carries plain
// property-list values (readers and writers of XML property lists use it without objects).
class ArchiveValue {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Object };
    using Array = std::vector<ArchiveValue>;
    // Dictionaries keep their keys in the order they were given or read.
    using Dictionary = std::vector<std::pair<SharedString, ArchiveValue>>;

    ArchiveValue() noexcept = default; // null ("$null", a nil reference)
    ArchiveValue(bool v) { setScalar(Type::Bool).boolean = v; }
    ArchiveValue(int v) { setScalar(Type::Integer).integer = v; }
    ArchiveValue(std::int64_t v) { setScalar(Type::Integer).integer = v; }
    ArchiveValue(double v) { setScalar(Type::Real).real = v; }
    ArchiveValue(std::string v) : ArchiveValue(SharedString(std::move(v))) {}
    ArchiveValue(const char* v) : ArchiveValue(SharedString(v)) {}
    ArchiveValue(SharedString v) : tagged_(tag(Type::String)) { new (&p_.string) SharedString(std::move(v)); }
    ArchiveValue(ArchiveDate v) { setScalar(Type::Date).date = v; }
    ArchiveValue(Array v)
        : ArchiveValue(std::shared_ptr<const Array>(std::make_shared<Array>(std::move(v)))) {}
    ArchiveValue(Dictionary v)
        : ArchiveValue(std::shared_ptr<const Dictionary>(std::make_shared<Dictionary>(std::move(v)))) {}
    // Containers are never changed once made, so values can share them.
    ArchiveValue(std::shared_ptr<const Array> v);
    ArchiveValue(std::shared_ptr<const Dictionary> v);
    ArchiveValue(std::shared_ptr<Archivable> v);
    static ArchiveValue fromData(Bytes v);

    ArchiveValue(const ArchiveValue& other);
    ArchiveValue(ArchiveValue&& other) noexcept : tagged_(other.tagged_) {
        takePayload(other);
        other.tagged_ = 0;
    }
    ArchiveValue& operator=(const ArchiveValue& other);
    ArchiveValue& operator=(ArchiveValue&& other) noexcept {
        if (this != &other) {
            clear();
            tagged_ = other.tagged_;
            takePayload(other);
            other.tagged_ = 0;
        }
        return *this;
    }
    ~ArchiveValue() { clear(); }

    Type type() const {
        const std::uintptr_t t = tagged_ & kTypeBits;
        return t == 0 ? static_cast<Type>(p_.scalar.kind) : static_cast<Type>(kPointerTypes[t]);
    }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Real || type() == Type::Bool; }

    // Conversions answer a neutral value (false, 0, "", empty) for a value of another type;
    // numbers convert among themselves.
    bool toBool() const;
    std::int64_t toInteger() const;
    double toReal() const;
    const std::string& toString() const;
    SharedString toSharedString() const;
    const Bytes& toData() const;
    ArchiveDate toDate() const;
    const Array& toArray() const;
    const Dictionary& toDictionary() const;
    // The storage of a container, shared; null for a value of another type.
    std::shared_ptr<const Array> sharedArray() const;
    std::shared_ptr<const Dictionary> sharedDictionary() const;
    const ArchiveValue* find(std::string_view key) const; // in a dictionary; nullptr when absent
    std::shared_ptr<Archivable> toObject() const;
    // The record itself, without a share in it (for a walk over many values); nullptr for a
    // value of another type.
    Archivable* objectPointer() const { return type() == Type::Object ? p_.object.get() : nullptr; }
    template <class T>
    std::shared_ptr<T> toObjectOf() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // The class a container, string, data or date object was archived as ("NSMutableArray",
    // "NSMutableString" ...). Empty means the usual class of its type; the writer uses it when set.
    const std::string& className() const {
        const auto* b = classBlock();
        return b ? b->text : SharedString::none();
    }
    ArchiveValue& setClassName(const std::string& name);
    ArchiveValue& setClassName(SharedString name);
    ArchiveValue& setClassName(const char* name) { return setClassName(std::string(name)); }

    // Deep comparison of values; objects compare by identity.
    bool operator==(const ArchiveValue& other) const;

private:
    // A value is three words (a document holds millions of them): the payload, and the block of
    // its class name's text with, in the low bits of its address, the type of a payload that
    // owns something (text, data, a container, a record). Other payloads (null, booleans,
    // numbers, dates) are tagged 0 and name their type beside their eight bytes.
    static constexpr std::uintptr_t kTypeBits = 0x7;
    static_assert(alignof(SharedString::Block) > kTypeBits);
    static constexpr std::uint8_t kPointerTypes[] = {0, 4, 5, 7, 8, 9}; // by tag: String ... Object
    static std::uintptr_t tag(Type t) {
        switch (t) {
        case Type::String:
            return 1;
        case Type::Data:
            return 2;
        case Type::Array:
            return 3;
        case Type::Dictionary:
            return 4;
        case Type::Object:
            return 5;
        default:
            return 0;
        }
    }
    SharedString::Block* classBlock() const {
        return reinterpret_cast<SharedString::Block*>(tagged_ & ~kTypeBits);
    }
    // Destroys the payload and lets go of the class name; the value is null afterwards.
    void clear() noexcept;
    // Moves other's payload (of the type this value's tag already names) into this value's
    // storage; other's payload is null afterwards.
    void takePayload(ArchiveValue& other) noexcept;
    // Calls f with the payload member (a pointer to it) that holds a value of type t.
    template <class F>
    static void forPayload(Type t, F&& f);

    struct Scalar {
        union {
            bool boolean;
            std::int64_t integer;
            double real;
            ArchiveDate date;
        };
        std::uint8_t kind = 0; // a Type
    };
    union Payload {
        Payload() noexcept : scalar{{0}, 0} {}
        ~Payload() {}
        Scalar scalar;
        SharedString string;
        std::shared_ptr<const Bytes> data;
        std::shared_ptr<const Array> array;
        std::shared_ptr<const Dictionary> dictionary;
        std::shared_ptr<Archivable> object;
    } p_;
    Scalar& setScalar(Type t) {
        p_.scalar.kind = static_cast<std::uint8_t>(t);
        return p_.scalar;
    }
    std::uintptr_t tagged_ = 0; // the class name's block | the type
};

} // namespace platform
