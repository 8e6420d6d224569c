#pragma once

// Classes, methods and the C functions of the run time. A class is itself an object (its
// class is its metaclass), so class methods are sent to it like any other message.

#include <runtime/Object.h>
#include <runtime/Selector.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct objc_method {
    SEL name;
    IMP imp;
    std::string types;
    // For methods registered from C++ signatures that take blocks: the spelling of the blocks'
    // C++ types. Encodings write every object argument of a block as "@", so two blocks that
    // differ only in the class of an object argument look alike there; messaging compares
    // these too. Empty for methods without blocks or added from an encoding alone.
    std::string blockTypes;
};

class objc_class final : public Object {
public:
    // Makes an instance with the given class (this class or a subclass made at run time).
    using Allocator = Object* (*)(Class);

    const std::string& name() const { return m_name; }
    Class superclass() const { return m_superclass; }
    Class metaclass() const { return isa(); }
    bool isMetaclass() const { return m_isMetaclass; }
    bool isRegistered() const { return m_registered; }

    // The method this class itself defines for the selector, or null.
    Method ownMethod(SEL) const;
    // The method found by a message: this class's, else the nearest superclass's.
    Method lookUpMethod(SEL) const;

    bool isSubclassOf(Class) const;

    // Makes an instance of this class with the nearest C++ allocator up the chain.
    Ref<Object> createInstance();

private:
    friend struct ClassAccess;
    objc_class();

    std::string m_name;
    Class m_superclass { nullptr };
    bool m_isMetaclass { false };
    bool m_registered { false };
    Allocator m_allocator { nullptr };
    std::unordered_map<SEL, std::unique_ptr<objc_method>> m_methods;
    std::vector<Class> m_subclasses;
    mutable std::unordered_map<SEL, Method> m_cache;
    mutable std::uint64_t m_cacheEpoch { 0 };
};

extern "C" {
Class objc_getClass(const char* name);
Class objc_lookUpClass(const char* name);
Class object_getClass(id);
const char* class_getName(Class);
Class class_getSuperclass(Class);
bool class_isMetaClass(Class);
Method class_getInstanceMethod(Class, SEL);
Method class_getClassMethod(Class, SEL);
IMP class_getMethodImplementation(Class, SEL);
bool class_respondsToSelector(Class, SEL);
// Adds the method unless the class itself already defines one for the selector; returns
// whether it added. A null class adds nothing.
bool class_addMethod(Class, SEL, IMP, const char* types);
Class objc_allocateClassPair(Class superclass, const char* name, std::size_t extraBytes);
void objc_registerClassPair(Class);
id class_createInstance(Class, std::size_t extraBytes);
SEL method_getName(Method);
IMP method_getImplementation(Method);
IMP method_setImplementation(Method, IMP);
const char* method_getTypeEncoding(Method);
}

namespace rt {

// Makes and registers a class for a C++ type. Used through ClassBuilder.
Class makeClass(Class superclass, std::string_view name, objc_class::Allocator);

// Every add or replacement of a method moves this on; method caches that saw an older value
// are dropped, for the class and all its subclasses alike.
void invalidateMethodCaches();

template<typename T> Object* allocatorFor(Class cls)
{
    if constexpr (std::is_same_v<T, Object> || std::is_default_constructible_v<T>)
        return detail::Construction::create<T>(cls);
    else
        return nullptr;
}

}
