#pragma once

// NSDictionary maps string keys to objects, each held strongly. Keys are compared by their
// text, and a dictionary keeps its own immutable copy of each key, so a mutable string used as
// a key may change afterwards without disturbing the entry. Keys come back in the order of
// their UTF-8 bytes, which keeps descriptions and files written from a dictionary stable.
//
//     Ref<NSDictionary> defaults = NSDictionary::dictionaryWithEntries({ { NS("isEnabled"), NSNumber::numberWithInt(1).get() } });
//     Object* value = defaults->objectForKey(NS("isEnabled"));

#include <foundation/NSObject.h>
#include <foundation/NSString.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>

class NSArray;
class NSMutableDictionary;

class NSDictionary : public NSObject {
public:
    static Class staticClass();

    using EnumerationBlock = std::function<void(NSString* key, Object* object, bool* stop)>;
    struct Entry {
        Ref<NSString> key;
        Ref<Object> object;
    };
    using Storage = std::map<std::string, Entry>;

    NSDictionary() = default;
    explicit NSDictionary(Storage entries)
        : m_entries(std::move(entries))
    {
    }

    static Ref<NSDictionary> dictionary() { return make<NSDictionary>(); }
    // Entries with a null key or object are left out; a later entry for a key replaces an
    // earlier one.
    static Ref<NSDictionary> dictionaryWithEntries(std::initializer_list<std::pair<NSString*, Object*>>);
    static Ref<NSDictionary> dictionaryWithDictionary(NSDictionary*);

    NSUInteger count() const { return m_entries.size(); }
    // Null for a null or absent key.
    Object* objectForKey(NSString* key) const;
    Ref<NSArray> allKeys() const;
    Ref<NSArray> allValues() const;
    // The walk is over the dictionary as it was when the call began.
    void enumerateKeysAndObjectsUsingBlock(const EnumerationBlock& block) const;

    virtual Ref<NSDictionary> copy() const;
    Ref<NSMutableDictionary> mutableCopy() const;

    const Storage& entries() const { return m_entries; }

    // "{\n    key = value;\n}", as the platform describes dictionaries.
    Ref<NSString> description() const override;
    bool isEqual(Object* other) const override;
    NSUInteger hash() const override { return m_entries.size(); }

protected:
    Storage m_entries;
};
