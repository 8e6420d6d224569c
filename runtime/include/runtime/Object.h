#pragma once

// Object is the root of every object in the process: an intrusive reference count, the
// object's runtime class, and the link that zeroing weak references share.
//
// Objects are made with make<T>(...), which records the runtime class before the C++
// constructor runs, so that a constructor may already send messages to itself:
//
//     NonnullRef<UILabel> label = make<UILabel>();
//
// make<T> is the only way to make one: `new T` does not compile (the allocation function is
// Object's own and private), and an Object constructed without make, on the stack or in a
// container by value, stops the process at once rather than run with the root class. The count
// starts at one and the last release deletes the object. Weak references read null before the
// destructor of the dying object starts (see WeakRef.h).

#include <runtime/Forward.h>
#include <runtime/Ref.h>

#include <cstddef>
#include <cstdint>
#include <utility>

class WeakLink;

namespace rt::detail {
struct Construction;
}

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

protected:
    Object();
    // The pair of Object's own allocation function; derived destructors reach it.
    static void operator delete(void* pointer) { ::operator delete(pointer); }

private:
    friend class objc_class;
    friend struct ClassAccess;
    friend struct rt::detail::Construction;

    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void* operator new[](std::size_t) = delete;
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

// The one place that allocates objects: make<T> and the instance maker of T's class (see
// rt::allocatorFor) come here.
struct Construction {
    template<typename T, typename... Args> static T* create(Class cls, Args&&... args)
    {
        setPendingClass(cls);
        return new T(std::forward<Args>(args)...);
    }
};
}

template<typename T, typename... Args> NonnullRef<T> make(Args&&... args)
{
    return NonnullRef<T>::adopt(*rt::detail::Construction::create<T>(T::staticClass(), std::forward<Args>(args)...));
}

// A checked downcast by runtime class: null when the object is not of T's class or a subclass.
template<typename T> T* objectCast(Object* object)
{
    if (!object || !object->isKindOfClass(T::staticClass()))
        return nullptr;
    return static_cast<T*>(object);
}
