#include <runtime/Class.h>
#include <runtime/Diagnostics.h>
#include <runtime/WeakRef.h>

#include <cstdio>
#include <cstdlib>

namespace {
Class g_pendingClass = nullptr;
}

void rt::detail::setPendingClass(Class cls) { g_pendingClass = cls; }

Object::Object()
    : m_isa(g_pendingClass)
{
    // make<T> names the class just before the constructor runs. An object made any other way
    // would run as a class it is not, so it stops the process where it was made.
    if (!m_isa) {
        std::fputs("runtime: an object was constructed without make<T>\n", stderr);
        std::abort();
    }
    g_pendingClass = nullptr;
}

Object::~Object() = default;

void WeakLink::release()
{
    if (--m_refCount == 0)
        delete this;
}

WeakLink* Object::weakLink() const
{
    if (!m_weakLink)
        m_weakLink = new WeakLink(const_cast<Object*>(this));
    return m_weakLink;
}

void Object::destroy() const
{
    // Weak references must read null before any of the dying object's own code runs.
    if (m_weakLink) {
        m_weakLink->clear();
        m_weakLink->release();
        m_weakLink = nullptr;
    }
    delete this;
}

bool Object::respondsToSelector(SEL sel) const { return sel && m_isa && m_isa->lookUpMethod(sel) != nullptr; }

bool Object::isKindOfClass(Class cls) const { return cls && m_isa && m_isa->isSubclassOf(cls); }

Class Object::staticClass()
{
    static Class cls = rt::makeClass(nullptr, "Object", &rt::allocatorFor<Object>);
    return cls;
}

namespace {
// The root class is registered when the library loads, so that it can be found by name first.
[[maybe_unused]] const Class g_rootClass = Object::staticClass();
}
