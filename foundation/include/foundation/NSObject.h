#pragma once

// NSObject is the root of every class above the run time. It gives each object the platform's
// basic answers: a description (used by %@ in formats), identity equality and a hash that
// agrees with it, and the introspection questions (respondsToSelector:, isKindOfClass:).
//
//     Ref<NSObject> thing = make<NSObject>();
//     Ref<NSString> text = msgSend<Ref<NSString>>(thing, NIM_SEL("description")); // "<NSObject: 0x...>"
//
// Subclasses that compare by value (strings, numbers, collections) override isEqual and hash
// together and register both selectors again on their own class, so that a message reaches the
// most derived implementation.
//
// Pitfall: C++ calls of description() or isEqual() bypass hooks; code that must honour hooks
// sends the message with msgSend instead.

#include <runtime/Runtime.h>

#include <cstddef>

using NSInteger = long;
using NSUInteger = unsigned long;

// The index that searches answer when they find nothing.
inline constexpr NSUInteger NSNotFound = 0x7fffffffffffffffUL;

class NSString;

class NSObject : public Object {
public:
    static Class staticClass();

    NSObject() = default;

    // The platform's base initialiser: it gives the object itself.
    Ref<NSObject> init() { return this; }
    NSObject* self() { return this; }
    Class getClass() const { return isa(); }

    // "<ClassName: 0x...>", as the platform describes an object that says nothing of itself.
    virtual Ref<NSString> description() const;

    // Identity: an object equals only itself.
    virtual bool isEqual(Object* other) const { return other == this; }
    virtual NSUInteger hash() const { return reinterpret_cast<NSUInteger>(this); }

    // respondsToSelector, isKindOfClass and isMemberOfClass are Object's, registered here
    // under their selectors.
};

namespace ns {

// The description of any object, through the run time so that overrides and hooks apply:
// "(null)" for null, and "<ClassName: 0x...>" for an object of the run time's own classes that
// does not answer description.
Ref<NSString> describe(Object*);

// Whether two objects are equal as isEqual: says; two nulls are equal, null and an object not.
bool objectsEqual(Object* a, Object* b);

}
