// The values of property lists and keyed archives: strings, numbers, booleans, data, dates,
// arrays, dictionaries and (in archives only) records. Standard C++, so the financial library
// can use it without Qt.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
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
    struct Block {
        std::atomic<std::size_t> owners{1};
        const std::string text;
    };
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

    ArchiveValue() = default; // null ("$null", a nil reference)
    ArchiveValue(bool v) : v_(v) {}
    ArchiveValue(int v) : v_(std::int64_t{v}) {}
    ArchiveValue(std::int64_t v) : v_(v) {}
    ArchiveValue(double v) : v_(v) {}
    ArchiveValue(std::string v) : v_(SharedString(std::move(v))) {}
    ArchiveValue(const char* v) : v_(SharedString(v)) {}
    ArchiveValue(SharedString v) : v_(std::move(v)) {}
    ArchiveValue(ArchiveDate v) : v_(v) {}
    ArchiveValue(Array v) : v_(std::shared_ptr<const Array>(std::make_shared<Array>(std::move(v)))) {}
    ArchiveValue(Dictionary v)
        : v_(std::shared_ptr<const Dictionary>(std::make_shared<Dictionary>(std::move(v)))) {}
    // Containers are never changed once made, so values can share them.
    ArchiveValue(std::shared_ptr<const Array> v);
    ArchiveValue(std::shared_ptr<const Dictionary> v);
    ArchiveValue(std::shared_ptr<Archivable> v);
    static ArchiveValue fromData(Bytes v);

    Type type() const { return static_cast<Type>(v_.index()); }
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
    Archivable* objectPointer() const {
        auto* o = std::get_if<std::shared_ptr<Archivable>>(&v_);
        return o ? o->get() : nullptr;
    }
    template <class T>
    std::shared_ptr<T> toObjectOf() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // The class a container, string, data or date object was archived as ("NSMutableArray",
    // "NSMutableString" ...). Empty means the usual class of its type; the writer uses it when set.
    const std::string& className() const { return className_.str(); }
    ArchiveValue& setClassName(const std::string& name);
    ArchiveValue& setClassName(SharedString name) {
        className_ = std::move(name);
        return *this;
    }
    ArchiveValue& setClassName(const char* name) { return setClassName(std::string(name)); }

    // Deep comparison of values; objects compare by identity.
    bool operator==(const ArchiveValue& other) const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, SharedString, std::shared_ptr<const Bytes>,
                 ArchiveDate, std::shared_ptr<const Array>, std::shared_ptr<const Dictionary>,
                 std::shared_ptr<Archivable>>
        v_;
    SharedString className_;
};

} // namespace platform
