/*
 * Builds each class together with its metaclass, keeps registered classes in a table by name, and
 * finds methods by walking the superclass chain. Lookups are cached per class and stamped with one
 * global epoch; adding a method or replacing an implementation raises the epoch, and a stale cache
 * empties itself at its next lookup. A pair from objc_allocateClassPair is found by name only
 * after objc_registerClassPair, while rt::makeClass does both steps.
 */
#include <runtime/Class.h>
#include <runtime/Diagnostics.h>

#include <string>
#include <unordered_map>

namespace {

std::uint64_t g_epoch = 1;

// Made on first use, because static initialisers such as the root class's register here while the
// library loads.
std::unordered_map<std::string, Class>& classTable()
{
    // Classes live for the life of the process, as on the platform.
    static auto* table = new std::unordered_map<std::string, Class>();
    return *table;
}

}

struct ClassAccess {
    static Class make(Class superclass, std::string_view name, objc_class::Allocator allocator)
    {
        // A class's class is its metaclass; the metaclass of a root class inherits from the
        // root class itself, so class objects answer the root's instance methods too.
        auto* meta = new objc_class();
        meta->m_name = std::string(name);
        meta->m_isMetaclass = true;
        // Class methods inherit through this link: a lookup on the metaclass goes on to the
        // superclass's metaclass.
        meta->m_superclass = superclass ? superclass->metaclass() : nullptr;
        auto* cls = new objc_class();
        cls->m_name = std::string(name);
        cls->m_superclass = superclass;
        cls->m_allocator = allocator;
        cls->m_isa = meta;
        meta->m_isa = meta;
        if (!superclass)
            meta->m_superclass = cls;
        if (superclass) {
            superclass->m_subclasses.push_back(cls);
            superclass->metaclass()->m_subclasses.push_back(meta);
        } else {
            cls->m_subclasses.push_back(meta);
        }
        return cls;
    }

    static void registerClass(Class cls)
    {
        if (!cls || cls->m_registered)
            return;
        cls->m_registered = true;
        cls->metaclass()->m_registered = true;
        classTable().emplace(cls->m_name, cls);
    }

    static bool addMethod(Class cls, SEL sel, IMP imp, const char* types)
    {
        if (!cls || !sel || !imp)
            return false;
        // Looks at the class's own methods alone, so a subclass may override an inherited method,
        // while a second add to the same class changes nothing.
        if (cls->m_methods.count(sel))
            return false;
        cls->m_methods.emplace(sel, std::make_unique<objc_method>(objc_method { sel, imp, types ? types : "", {} }));
        rt::invalidateMethodCaches();
        return true;
    }

    static objc_class::Allocator allocator(Class cls)
    {
        // A pair from objc_allocateClassPair has no allocator of its own, so its instances are
        // made by that of the nearest superclass that has one.
        for (Class c = cls; c; c = c->m_superclass) {
            if (c->m_allocator)
                return c->m_allocator;
        }
        return nullptr;
    }
};

objc_class::objc_class()
    : Object(ClassObjectTag {})
{
}

Method objc_class::ownMethod(SEL sel) const
{
    auto it = m_methods.find(sel);
    return it == m_methods.end() ? nullptr : it->second.get();
}

// Misses are cached as null too, so a repeated failed lookup skips the walk; that is why a new
// method must raise the epoch. For example, once it goes from 7 to 8, a subclass stamped 7 that
// holds null for the selector clears its cache and finds the method.
Method objc_class::lookUpMethod(SEL sel) const
{
    if (m_cacheEpoch != g_epoch) {
        m_cache.clear();
        m_cacheEpoch = g_epoch;
    }
    if (auto it = m_cache.find(sel); it != m_cache.end())
        return it->second;
    Method found = nullptr;
    for (const objc_class* c = this; c && !found; c = c->m_superclass)
        found = c->ownMethod(sel);
    m_cache.emplace(sel, found);
    return found;
}

bool objc_class::isSubclassOf(Class other) const
{
    for (const objc_class* c = this; c; c = c->m_superclass) {
        if (c == other)
            return true;
    }
    return false;
}

Ref<Object> objc_class::createInstance()
{
    auto allocator = ClassAccess::allocator(this);
    // A metaclass has to be refused here, since its chain ends at the root class, whose allocator
    // the walk could return.
    if (!allocator || m_isMetaclass)
        return nullptr;
    // A fresh object already counts one reference; a plain Ref would retain it again and leak it.
    return Ref<Object>::adopt(allocator(this));
}

void rt::invalidateMethodCaches() { ++g_epoch; }

Class rt::makeClass(Class superclass, std::string_view name, objc_class::Allocator allocator)
{
    // The first registration wins: the existing class comes back unchanged, and the superclass and
    // allocator passed here are ignored.
    if (Class existing = objc_lookUpClass(std::string(name).c_str())) {
        rt::reportDiagnostic("runtime: class " + std::string(name) + " is already registered");
        return existing;
    }
    Class cls = ClassAccess::make(superclass, name, allocator);
    ClassAccess::registerClass(cls);
    return cls;
}

Class objc_getClass(const char* name) { return objc_lookUpClass(name); }

Class objc_lookUpClass(const char* name)
{
    if (!name)
        return nullptr;
    auto& table = classTable();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

Class object_getClass(id object) { return object ? object->isa() : nullptr; }

const char* class_getName(Class cls) { return cls ? cls->name().c_str() : "nil"; }

Class class_getSuperclass(Class cls) { return cls ? cls->superclass() : nullptr; }

bool class_isMetaClass(Class cls) { return cls && cls->isMetaclass(); }

Method class_getInstanceMethod(Class cls, SEL sel) { return cls && sel ? cls->lookUpMethod(sel) : nullptr; }

Method class_getClassMethod(Class cls, SEL sel) { return cls ? class_getInstanceMethod(cls->metaclass(), sel) : nullptr; }

IMP class_getMethodImplementation(Class cls, SEL sel)
{
    Method method = class_getInstanceMethod(cls, sel);
    return method ? method->imp : nullptr;
}

bool class_respondsToSelector(Class cls, SEL sel) { return class_getInstanceMethod(cls, sel) != nullptr; }

bool class_addMethod(Class cls, SEL sel, IMP imp, const char* types) { return ClassAccess::addMethod(cls, sel, imp, types); }

Class objc_allocateClassPair(Class superclass, const char* name, std::size_t)
{
    if (!name || objc_lookUpClass(name))
        return nullptr;
    return ClassAccess::make(superclass, name, nullptr);
}

void objc_registerClassPair(Class cls) { ClassAccess::registerClass(cls); }

// The caller owns the returned reference and must release it.
id class_createInstance(Class cls, std::size_t)
{
    if (!cls)
        return nullptr;
    return cls->createInstance().leakRef();
}

SEL method_getName(Method method) { return method ? method->name : nullptr; }

IMP method_getImplementation(Method method) { return method ? method->imp : nullptr; }

IMP method_setImplementation(Method method, IMP imp)
{
    if (!method || !imp)
        return nullptr;
    IMP old = method->imp;
    // The record is shared with the subclasses that inherit the method, so they run the new
    // implementation as well.
    method->imp = imp;
    rt::invalidateMethodCaches();
    return old;
}

const char* method_getTypeEncoding(Method method) { return method ? method->types.c_str() : nullptr; }
