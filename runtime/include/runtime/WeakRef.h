#pragma once

// WeakRef<T> is a zeroing weak reference: it does not keep its object alive, and it reads null
// once the object has started to die. A block that must not keep its owner alive captures one.
//
//     void follow(UIView* host, CAClock& clock)
//     {
//         WeakRef<UIView> weakHost = host;
//         clock.scheduleAfter(0.2, [weakHost] {
//             if (Ref<UIView> strongHost = weakHost.strong())
//                 strongHost->setNeedsLayout();
//         });
//     }
//
// Pitfall: get() gives a borrowed pointer that is only good until the object's last strong
// reference goes; take strong() when the code in between could release it.

#include <runtime/Object.h>

class WeakLink {
public:
    explicit WeakLink(Object* object)
        : m_object(object)
    {
    }
    Object* object() const { return m_object; }
    void clear() { m_object = nullptr; }

    void retain() { ++m_refCount; }
    // Out of line: the last release deletes the link, which a compiler that inlines two
    // releases into one function cannot follow.
    void release();

private:
    Object* m_object;
    std::uint32_t m_refCount { 1 };
};

template<typename T> class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* object) { assign(object); }
    WeakRef(const Ref<T>& object) { assign(object.get()); }
    WeakRef(const WeakRef& other)
        : m_link(other.m_link)
    {
        if (m_link)
            m_link->retain();
    }
    WeakRef& operator=(const WeakRef& other)
    {
        WeakRef copy(other);
        std::swap(m_link, copy.m_link);
        return *this;
    }
    WeakRef& operator=(T* object)
    {
        WeakRef copy(object);
        std::swap(m_link, copy.m_link);
        return *this;
    }
    ~WeakRef()
    {
        if (m_link)
            m_link->release();
    }

    T* get() const { return m_link ? static_cast<T*>(m_link->object()) : nullptr; }
    Ref<T> strong() const { return Ref<T>(get()); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void assign(T* object)
    {
        if (!object)
            return;
        m_link = object->weakLink();
        m_link->retain();
    }

    WeakLink* m_link { nullptr };
};
