/*
 * Gives a dictionary its changing methods on top of NSDictionary's storage, where each entry is
 * found by its key's UTF-8 text and holds both the key object and the value. Setting with a nil
 * key or value is reported; removing with a nil or absent key does nothing. Removed entries are
 * moved out first and released last.
 */
#include <foundation/NSMutableDictionary.h>
#include <foundation/NSString.h>

Class NSMutableDictionary::staticClass()
{
    static Class cls = rt::ClassBuilder<NSMutableDictionary>("NSMutableDictionary", NSDictionary::staticClass())
                           .classMethod<static_cast<Ref<NSMutableDictionary> (*)()>(&NSMutableDictionary::dictionary)>("dictionary")
                           .classMethod<&NSMutableDictionary::dictionaryWithCapacity>("dictionaryWithCapacity:")
                           .method<&NSMutableDictionary::setObject>("setObject:forKey:")
                           .method<&NSMutableDictionary::removeObjectForKey>("removeObjectForKey:")
                           .method<&NSMutableDictionary::removeAllObjects>("removeAllObjects")
                           .method<&NSMutableDictionary::addEntriesFromDictionary>("addEntriesFromDictionary:")
                           .method<&NSMutableDictionary::copy>("copy")
                           .build();
    return cls;
}

void NSMutableDictionary::setObject(Ref<Object> object, NSString* key)
{
    if (!key || !object) {
        rt::reportDiagnostic("-[" + isa()->name() + " setObject:forKey:]: " + std::string(!key ? "key" : "object") + " cannot be nil");
        return;
    }
    // The old value goes only after the entry holds the new one: its teardown may look at us.
    auto it = m_entries.find(key->utf8());
    // Only the value is replaced; the entry keeps the key object it was first stored with.
    if (it != m_entries.end()) {
        Ref<Object> old = std::move(it->second.object);
        it->second.object = std::move(object);
        return;
    }
    m_entries.emplace(key->utf8(), Entry { key->copy(), std::move(object) });
}

void NSMutableDictionary::removeObjectForKey(NSString* key)
{
    if (!key)
        return;
    auto it = m_entries.find(key->utf8());
    if (it == m_entries.end())
        return;
    // Held until return, so the value's teardown finds the key already gone.
    Entry removed = std::move(it->second);
    m_entries.erase(it);
}

void NSMutableDictionary::removeAllObjects()
{
    Storage removed = std::move(m_entries);
    // A moved-from container need not be empty in general, so it is cleared explicitly.
    m_entries.clear();
}

void NSMutableDictionary::addEntriesFromDictionary(NSDictionary* other)
{
    if (!other)
        return;
    // Copied so that the loop does not walk the storage it changes if both are one dictionary. The
    // other's entries win: {a: 1, b: 2} with {b: 3} added gives {a: 1, b: 3}.
    Storage entries = other->entries();
    for (auto& [key, entry] : entries)
        m_entries.insert_or_assign(key, entry);
}

Ref<NSDictionary> NSMutableDictionary::copy() const { return make<NSDictionary>(m_entries); }
