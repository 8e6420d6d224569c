#pragma once

// NSMutableDictionary is a dictionary that can change. A null key or object is refused with a
// diagnostic line and changes nothing (the platform would raise).

#include <foundation/NSDictionary.h>

class NSMutableDictionary : public NSDictionary {
public:
    static Class staticClass();

    NSMutableDictionary() = default;
    explicit NSMutableDictionary(Storage entries)
        : NSDictionary(std::move(entries))
    {
    }

    static Ref<NSMutableDictionary> dictionary() { return make<NSMutableDictionary>(); }
    static Ref<NSMutableDictionary> dictionaryWithCapacity(NSUInteger) { return make<NSMutableDictionary>(); }

    void setObject(Ref<Object> object, NSString* key);
    void removeObjectForKey(NSString* key);
    void removeAllObjects();
    void addEntriesFromDictionary(NSDictionary*);

    Ref<NSDictionary> copy() const override;
};
