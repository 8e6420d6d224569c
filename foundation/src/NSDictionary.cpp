/*
 * Maps the UTF-8 text of a key to an Entry that holds a key object and its value. Lookup goes by
 * the text, so two different string objects with the same characters reach the same entry. The key
 * object is kept so that allKeys and enumeration can hand back strings. The mutable subclass works
 * on the same m_entries, so enumeration runs over a snapshot, while copy can return the receiver
 * only for the fixed dictionary.
 */
#include <foundation/NSArray.h>
#include <foundation/NSDictionary.h>
#include <foundation/NSMutableDictionary.h>
#include <foundation/NSString.h>

#include <vector>

Class NSDictionary::staticClass()
{
    static Class cls = rt::ClassBuilder<NSDictionary>("NSDictionary", NSObject::staticClass())
                           .classMethod<static_cast<Ref<NSDictionary> (*)()>(&NSDictionary::dictionary)>("dictionary")
                           .classMethod<&NSDictionary::dictionaryWithDictionary>("dictionaryWithDictionary:")
                           .method<&NSDictionary::count>("count")
                           .method<&NSDictionary::objectForKey>("objectForKey:")
                           .method<&NSDictionary::allKeys>("allKeys")
                           .method<&NSDictionary::allValues>("allValues")
                           .method<&NSDictionary::enumerateKeysAndObjectsUsingBlock>("enumerateKeysAndObjectsUsingBlock:")
                           .method<&NSDictionary::copy>("copy")
                           .method<&NSDictionary::mutableCopy>("mutableCopy")
                           .method<&NSDictionary::description>("description")
                           .method<&NSDictionary::isEqual>("isEqual:")
                           .method<&NSDictionary::hash>("hash")
                           .build();
    return cls;
}

// A pair with a null key or null value is skipped without a report. When a key text occurs twice
// the later pair wins: a = 1 followed by a = 2 leaves one entry with 2.
Ref<NSDictionary> NSDictionary::dictionaryWithEntries(std::initializer_list<std::pair<NSString*, Object*>> entries)
{
    Storage storage;
    for (auto& [key, object] : entries) {
        if (!key || !object)
            continue;
        storage.insert_or_assign(key->utf8(), Entry { key->copy(), object });
    }
    return make<NSDictionary>(std::move(storage));
}

Ref<NSDictionary> NSDictionary::dictionaryWithDictionary(NSDictionary* other)
{
    return make<NSDictionary>(other ? other->m_entries : Storage {});
}

// A null result means no such key, since the setters shown here refuse null values. The pointer is
// borrowed from the entry.
Object* NSDictionary::objectForKey(NSString* key) const
{
    if (!key)
        return nullptr;
    auto it = m_entries.find(key->utf8());
    return it == m_entries.end() ? nullptr : it->second.object.get();
}

Ref<NSArray> NSDictionary::allKeys() const
{
    std::vector<Ref<Object>> keys;
    keys.reserve(m_entries.size());
    for (auto& [text, entry] : m_entries)
        keys.emplace_back(entry.key);
    return make<NSArray>(std::move(keys));
}

// Walks the same map as allKeys, so while the dictionary is unchanged the value at index i belongs
// to the key at index i.
Ref<NSArray> NSDictionary::allValues() const
{
    std::vector<Ref<Object>> values;
    values.reserve(m_entries.size());
    for (auto& [text, entry] : m_entries)
        values.push_back(entry.object);
    return make<NSArray>(std::move(values));
}

void NSDictionary::enumerateKeysAndObjectsUsingBlock(const EnumerationBlock& block) const
{
    if (!block)
        return;
    // The snapshot holds references to keys and values, so the block may remove entries from a
    // mutable dictionary without invalidating this loop or the pointers it was handed.
    Storage snapshot = m_entries;
    for (auto& [text, entry] : snapshot) {
        bool stop = false;
        block(entry.key.get(), entry.object.get(), &stop);
        if (stop)
            break;
    }
}

Ref<NSDictionary> NSDictionary::copy() const { return const_cast<NSDictionary*>(this); }

Ref<NSMutableDictionary> NSDictionary::mutableCopy() const { return make<NSMutableDictionary>(m_entries); }

Ref<NSString> NSDictionary::description() const
{
    std::string text = "{";
    // One entry a with value 1 gives an opening brace, a line "a = 1;" indented by four spaces,
    // and a closing brace on its own line. An empty dictionary stays on one line.
    for (auto& [key, entry] : m_entries) {
        Ref<NSString> value = ns::describe(entry.object.get());
        text += "\n    " + key + " = " + (value ? value->utf8() : std::string("(null)")) + ";";
    }
    text += m_entries.empty() ? "}" : "\n}";
    return make<NSString>(text);
}

bool NSDictionary::isEqual(Object* other) const
{
    auto* dictionary = objectCast<NSDictionary>(other);
    if (!dictionary)
        return false;
    if (dictionary == this)
        return true;
    if (dictionary->m_entries.size() != m_entries.size())
        return false;
    // Keys are unique within a map, so with equal sizes it is enough to find each key of this one
    // in the other; no second pass the other way is needed.
    for (auto& [key, entry] : m_entries) {
        auto it = dictionary->m_entries.find(key);
        if (it == dictionary->m_entries.end() || !ns::objectsEqual(entry.object.get(), it->second.object.get()))
            return false;
    }
    return true;
}
