#pragma once

// Object is the root of every object in the process: an intrusive reference count, the
// object's runtime class, and the link that zeroing weak references share.
//
// Objects are made with make<T>(...), which records the runtime class before the C++
// constructor runs, so that a constructor may already send messages to itself:
//
//     Ref<UILabel> label = make<UILabel>();
//
// Pitfalls: never put an Object on the stack or in a container by value; the count starts at
// one and the last release deletes it. Weak references read null before the destructor of the
// dying object starts (see WeakRef.h).

#include <runtime/Forward.h>
#include <runtime/Ref.h>

#include <cstdint>
#include <utility>

class WeakLink;

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void retain() const { ++m_refCount; }
    void release() const
    {
        if (--m_refCount == 0)
            destroy();
    }
    std::uint32_t refCount() const { return m_refCount; }

    Class isa() const { return m_isa; }
    bool respondsToSelector(SEL) const;
    bool isKindOfClass(Class) const;
    bool isMemberOfClass(Class cls) const { return m_isa == cls; }

    // The shared link that WeakRef holds; made on first use.
    WeakLink* weakLink() const;

    // The root class of the runtime, named "Object".
    static Class staticClass();

    Object();

private:
    friend class objc_class;
    friend struct ClassAccess;
    struct ClassObjectTag { };
    explicit Object(ClassObjectTag) { }

    void destroy() const;

    mutable std::uint32_t m_refCount { 1 };
    Class m_isa { nullptr };
    mutable WeakLink* m_weakLink { nullptr };
};

namespace rt::detail {
// The class that the next Object constructor takes as its runtime class.
void setPendingClass(Class);
}

template<typename T, typename... Args>
Ref<T> make(Args&&... args)
{
    rt::detail::setPendingClass(T::staticClass());
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

// A checked downcast by runtime class: null when the object is not of T's class or a subclass.
template<typename T>
T* objectCast(Object* object)
{
    if (!object || !object->isKindOfClass(T::staticClass()))
        return nullptr;
    return static_cast<T*>(object);
}
