/*
 * Escapes and unescapes keys that begin with "$", supplies the "$classes" chain for a class name,
 * and keeps one process-wide registry of record factories and chains by name. foundationChain
 * looks in a fixed table of collection, text, data, date and null classes first, then asks the
 * registry, and otherwise falls back to the name followed by "NSObject". The registry is a
 * function-local static guarded by one mutex that every call locks; registering a name again
 * replaces its earlier entry.
 */
#include "platform/plist/keyedarchive.h"

#include "platform/plist/internal.h"

#include <map>
#include <mutex>

namespace platform::plist::internal {

// Adds one "$" to a leading "$", so "$class" becomes "$$class" and cannot clash with the archive's
// own keys; "x" is returned unchanged.
std::string escapeKey(const std::string& key) {
    if (!key.empty() && key[0] == '$')
        return "$" + key;
    return key;
}

// Drops exactly one "$": "$$$a" gives "$$a", while "$a" stays as it is, so
// unescapeKey(escapeKey(k)) always equals k.
std::string unescapeKey(const std::string& key) {
    if (key.size() >= 2 && key[0] == '$' && key[1] == '$')
        return key.substr(1);
    return key;
}

std::vector<std::string> foundationChain(const std::string& name) {
    static const std::map<std::string, std::vector<std::string>> chains = {
        {"NSArray", {"NSArray", "NSObject"}},
        {"NSMutableArray", {"NSMutableArray", "NSArray", "NSObject"}},
        {"NSSet", {"NSSet", "NSObject"}},
        {"NSMutableSet", {"NSMutableSet", "NSSet", "NSObject"}},
        {"NSOrderedSet", {"NSOrderedSet", "NSObject"}},
        {"NSMutableOrderedSet", {"NSMutableOrderedSet", "NSOrderedSet", "NSObject"}},
        {"NSDictionary", {"NSDictionary", "NSObject"}},
        {"NSMutableDictionary", {"NSMutableDictionary", "NSDictionary", "NSObject"}},
        {"NSString", {"NSString", "NSObject"}},
        {"NSMutableString", {"NSMutableString", "NSString", "NSObject"}},
        {"NSData", {"NSData", "NSObject"}},
        {"NSMutableData", {"NSMutableData", "NSData", "NSObject"}},
        {"NSDate", {"NSDate", "NSObject"}},
        {"NSNull", {"NSNull", "NSObject"}},
    };
    auto it = chains.find(name);
    if (it != chains.end())
        return it->second;
    std::vector<std::string> chain = ArchiveClassRegistry::classChain(name);
    if (chain.empty())
        chain = {name, "NSObject"};
    return chain;
}

} // namespace platform::plist::internal

namespace platform {

// ---------------------------------------------------------------------------------------------
// ArchiveClassRegistry

namespace {

struct RegistryEntry {
    ArchiveClassRegistry::Factory factory;
    std::vector<std::string> chain;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, RegistryEntry> entries;
};

// Built on first use, so registrations made by static objects in other translation units find it
// ready whatever their initialisation order.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void ArchiveClassRegistry::registerClass(const std::string& name, Factory factory,
                                         std::vector<std::string> classChain) {
    if (classChain.empty())
        classChain = {name, "NSObject"};
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.entries[name] = RegistryEntry{std::move(factory), std::move(classChain)};
}

ArchiveClassRegistry::Factory ArchiveClassRegistry::factory(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(name);
    // An unknown name yields an empty Factory, which tests false.
    return it == r.entries.end() ? Factory() : it->second.factory;
}

std::vector<std::string> ArchiveClassRegistry::classChain(const std::string& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(name);
    return it == r.entries.end() ? std::vector<std::string>() : it->second.chain;
}

} // namespace platform
