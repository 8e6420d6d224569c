#pragma once

// Registers a C++ class with the run time, with the methods that are reached by selector:
//
//     Class UIView::staticClass()
//     {
//         static Class cls = rt::ClassBuilder<UIView>("UIView", UIResponder::staticClass())
//             .method<&UIView::didMoveToWindow>("didMoveToWindow")
//             .classMethod<&UIView::layerClass>("layerClass")
//             .build();
//         return cls;
//     }
//
// Each method's encoding comes from its C++ signature. A method that a subclass overrides is
// registered again on the subclass, so messages reach the most derived implementation, and
// hooks put on either class apply as they would on the platform.

#include <runtime/Class.h>
#include <runtime/Erasure.h>

namespace rt {

template<typename T> class ClassBuilder {
public:
    ClassBuilder(const char* name, Class superclass)
        : m_class(makeClass(superclass, name, &allocatorFor<T>))
    {
    }

    template<auto Fn> ClassBuilder& method(const char* selector)
    {
        SEL sel = sel_registerName(selector);
        using Blocks = typename FunctionTraits<decltype(Fn)>::Blocks;
        if (class_addMethod(m_class, sel, makeIMP<Fn>(), encodingOf<Fn>()) && std::tuple_size_v < Blocks >> 0)
            m_class->ownMethod(sel)->blockTypes = std::string(typeSpelling<Blocks>());
        return *this;
    }

    template<auto Fn> ClassBuilder& classMethod(const char* selector)
    {
        SEL sel = sel_registerName(selector);
        using Blocks = typename StaticTraits<decltype(Fn)>::Blocks;
        if (class_addMethod(m_class->metaclass(), sel, makeStaticIMP<Fn>(), StaticTraits<decltype(Fn)>::encoding.c_str())
            && std::tuple_size_v < Blocks >> 0)
            m_class->metaclass()->ownMethod(sel)->blockTypes = std::string(typeSpelling<Blocks>());
        return *this;
    }

    Class build() { return m_class; }

private:
    Class m_class;
};

}
