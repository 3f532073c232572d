// Keyed archives in the format of the desktop's keyed archiver: a property list whose top level
// holds "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$top" (the root keys) and
// "$objects" (index 0 is "$null"). Objects are dictionaries with "$class" pointing at a class
// description ("$classname", "$classes"); values are strings, numbers, booleans, data, arrays
// ("NS.objects"), dictionaries ("NS.keys", "NS.objects"), dates ("NS.time", seconds since
// 2001-01-01 00:00:00 GMT) and references (UIDs) to other objects.
//
// Standard C++ on libplist, so the financial library can use it without Qt.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

class Archivable;
class KeyedArchiver;
class KeyedUnarchiver;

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

// A record that can be written into and read from a keyed archive.
class Archivable {
public:
    virtual ~Archivable() = default;
    // The class name the archive records ("SolverFields", "ZVNode" ...). It must be registered
    // with ArchiveClassRegistry for reading.
    virtual std::string archiveClassName() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    virtual void initWithCoder(KeyedUnarchiver& coder) = 0;
};

// Record classes register by name so that the unarchiver can create them.
class ArchiveClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<Archivable>()>;
    // classChain is written as "$classes"; empty means { name, "NSObject" }.
    static void registerClass(const std::string& name, Factory factory,
                              std::vector<std::string> classChain = {});
    static Factory factory(const std::string& name);
    static std::vector<std::string> classChain(const std::string& name);
};

// Registers T under its name when a translation unit holding a static instance is loaded:
//   static const platform::RegisterArchivable<SolverFields> registered("SolverFields");
template <class T>
struct RegisterArchivable {
    explicit RegisterArchivable(const std::string& name, std::vector<std::string> classChain = {}) {
        ArchiveClassRegistry::registerClass(
            name, [] { return std::make_shared<T>(); }, std::move(classChain));
    }
};

// Writes an object graph. At the top level, encode calls fill "$top"; inside an object's
// encodeWithCoder they fill that object's dictionary. An object referenced several times is
// stored once; a cycle (a child pointing back at its parent) is stored as references.
class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    // Any value as an object reference: strings, numbers (as number objects), data, dates,
    // arrays, dictionaries and records. A null value is written as the "$null" reference.
    void encodeObject(const std::string& key, const ArchiveValue& value);
    // Scalars stored inline in the current dictionary.
    void encodeInt(const std::string& key, std::int64_t value);
    void encodeDouble(const std::string& key, double value);
    void encodeFloat(const std::string& key, float value);
    void encodeBool(const std::string& key, bool value);
    void encodeBytes(const std::string& key, const Bytes& value);

    // Values coded without a key get the generated keys "$0", "$1", ... counted per object.
    void encodeObject(const ArchiveValue& value);
    void encodeInt(std::int64_t value);
    void encodeDouble(double value);
    void encodeFloat(float value);
    void encodeBool(bool value);

    // Closes the archive. The archiver can not be used afterwards.
    Bytes finishBinary();
    std::string finishXml();

    // Convenience: an archive whose "$top" holds the given values.
    static Bytes archivedData(const ArchiveValue::Dictionary& top);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Reads an object graph written by KeyedArchiver or by the desktop's keyed archiver. Every
// type, index and depth is checked; bad input never crashes: open() refuses what is not a keyed
// archive, and a bad value met while decoding decodes as null and records an error.
class KeyedUnarchiver {
public:
    // Accepts binary and XML property lists. On failure returns nullptr and sets *error.
    static std::unique_ptr<KeyedUnarchiver> open(const Bytes& data, std::string* error);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Keyed access inside the object being decoded (at the top level: "$top").
    bool containsValue(const std::string& key) const;
    ArchiveValue decodeObject(const std::string& key);
    std::int64_t decodeInt(const std::string& key);
    double decodeDouble(const std::string& key);
    float decodeFloat(const std::string& key);
    bool decodeBool(const std::string& key);
    Bytes decodeBytes(const std::string& key);

    // The next value coded without a key ("$0", "$1", ... in order).
    ArchiveValue decodeObject();
    std::int64_t decodeInt();
    double decodeDouble();
    float decodeFloat();
    bool decodeBool();

    // The keys of the dictionary being decoded, "$class" left out.
    std::vector<std::string> allKeys() const;

    // A structural error (a reference out of range, a value of the wrong type, nesting too deep).
    bool failed() const;
    const std::string& error() const;
    // Classes met that no record registered; their objects decoded as null.
    const std::vector<std::string>& unknownClasses() const;

private:
    KeyedUnarchiver();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
