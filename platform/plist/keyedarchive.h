// Keyed archives in the format of the desktop's keyed archiver: a property list whose top level
// holds "$archiver" = "NSKeyedArchiver", "$version" = 100000, "$top" (the root keys) and
// "$objects" (index 0 is "$null"). Objects are dictionaries with "$class" pointing at a class
// description ("$classname", "$classes"); values are strings, numbers, booleans, data, arrays
// ("NS.objects"), dictionaries ("NS.keys", "NS.objects"), dates ("NS.time", seconds since
// 2001-01-01 00:00:00 GMT) and references (UIDs) to other objects.
//
// Standard C++ on libplist, so the financial library can use it without Qt.
#pragma once

#include "platform/plist/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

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
    void encodeObject(std::string_view key, const ArchiveValue& value);
    // Scalars stored inline in the current dictionary.
    void encodeInt(std::string_view key, std::int64_t value);
    void encodeDouble(std::string_view key, double value);
    void encodeFloat(std::string_view key, float value);
    void encodeBool(std::string_view key, bool value);
    void encodeBytes(std::string_view key, const Bytes& value);

    // Values coded without a key get the generated keys "$0", "$1", ... counted per object.
    void encodeObject(const ArchiveValue& value);
    void encodeInt(std::int64_t value);
    void encodeDouble(double value);
    void encodeFloat(float value);
    void encodeBool(bool value);

    // Closes the archive. The archiver can not be used afterwards.
    Bytes finishBinary();
    // The same bytes handed out piece by piece, with no copy of the whole: begin (when set) is
    // told their length first, then write gets them in order and answers false to stop. False
    // when the writing stopped.
    bool finishBinary(const std::function<void(std::size_t)>& begin,
                      const std::function<bool(std::span<const std::uint8_t>)>& write);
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
    // Accepts binary and XML property lists. On failure returns nullptr and sets *error. A binary
    // list is read in place: objects are decoded from the bytes as they are asked for.
    static std::unique_ptr<KeyedUnarchiver> open(Bytes data, std::string* error);
    // The same without a copy of the bytes, which must then outlive the unarchiver.
    static std::unique_ptr<KeyedUnarchiver> openView(std::span<const std::uint8_t> data, std::string* error);
    // Reads through the tree libplist builds, as XML lists are read: slower and bounded lower,
    // kept to check the reader of binary lists against.
    static std::unique_ptr<KeyedUnarchiver> openWithLibplist(std::span<const std::uint8_t> data,
                                                             std::string* error);
    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // Keyed access inside the object being decoded (at the top level: "$top"). A key is looked
    // up as it is given: no text is made for it. The reader keeps only the objects that are
    // referenced more than once: a value decoded is its caller's, and what it holds (a list's
    // items, a text) lives only as long as the caller keeps the value.
    bool containsValue(std::string_view key) const;
    ArchiveValue decodeObject(std::string_view key);
    std::int64_t decodeInt(std::string_view key);
    double decodeDouble(std::string_view key);
    float decodeFloat(std::string_view key);
    bool decodeBool(std::string_view key);
    Bytes decodeBytes(std::string_view key);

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
    static std::unique_ptr<KeyedUnarchiver> open(std::span<const std::uint8_t> view, Bytes owned,
                                                 std::string* error, bool libplist);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
