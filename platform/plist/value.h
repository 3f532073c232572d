// The values of property lists and keyed archives: strings, numbers, booleans, data, dates,
// arrays, dictionaries and (in archives only) records. Standard C++, so the financial library
// can use it without Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

class Archivable;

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
    using Dictionary = std::vector<std::pair<std::string, ArchiveValue>>;

    ArchiveValue() = default; // null ("$null", a nil reference)
    ArchiveValue(bool v) : v_(v) {}
    ArchiveValue(int v) : v_(std::int64_t{v}) {}
    ArchiveValue(std::int64_t v) : v_(v) {}
    ArchiveValue(double v) : v_(v) {}
    ArchiveValue(std::string v) : v_(std::move(v)) {}
    ArchiveValue(const char* v) : v_(std::string(v)) {}
    ArchiveValue(ArchiveDate v) : v_(v) {}
    ArchiveValue(Array v) : v_(std::make_shared<Array>(std::move(v))) {}
    ArchiveValue(Dictionary v) : v_(std::make_shared<Dictionary>(std::move(v))) {}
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
    const Bytes& toData() const;
    ArchiveDate toDate() const;
    const Array& toArray() const;
    const Dictionary& toDictionary() const;
    const ArchiveValue* find(const std::string& key) const; // in a dictionary; nullptr when absent
    std::shared_ptr<Archivable> toObject() const;
    template <class T>
    std::shared_ptr<T> toObjectOf() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // The class a container, string, data or date object was archived as ("NSMutableArray",
    // "NSMutableString" ...). Empty means the usual class of its type; the writer uses it when set.
    const std::string& className() const { return className_; }
    ArchiveValue& setClassName(std::string name) {
        className_ = std::move(name);
        return *this;
    }

    // Deep comparison of values; objects compare by identity.
    bool operator==(const ArchiveValue& other) const;

private:
    struct DataBox {
        Bytes bytes;
    };
    std::variant<std::monostate, bool, std::int64_t, double, std::string, std::shared_ptr<DataBox>,
                 ArchiveDate, std::shared_ptr<Array>, std::shared_ptr<Dictionary>,
                 std::shared_ptr<Archivable>>
        v_;
    std::string className_;
};

} // namespace platform
