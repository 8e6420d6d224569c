#pragma once

// How typed C++ functions become erased implementations and back.
//
// Every implementation is called through one erased signature per shape: object arguments
// travel as `id`, object results as Ref<Object> (so a method that makes a new object hands its
// reference to the caller and a getter's result is retained for the caller), blocks by const
// reference, everything else by value. makeIMP<&fn>() wraps a typed function or member
// function in an adapter of that erased signature:
//
//     static Ref<NSArray> getApps(SBMainSwitcherViewController*, SEL) { return NSArray::array(); }
//     bool addGetApps(Class cls) { return class_addMethod(cls, NIM_SEL("getApps"), rt::makeIMP<&getApps>(), "@@:"); }
//
// callIMP<R>(imp, self, sel, args...) calls an erased implementation, as a hook calls the
// implementation it replaced.

#include <runtime/Encoding.h>
#include <runtime/Object.h>

#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace rt {

template<typename T> struct IsRef : std::false_type {
};
template<typename T> struct IsRef<Ref<T>> : std::true_type {
};
template<typename T> struct IsRef<NonnullRef<T>> : std::true_type {
};

template<typename T> struct IsFunction : std::false_type {
};
template<typename S> struct IsFunction<std::function<S>> : std::true_type {
};

template<typename T>
constexpr bool isObjectLike = ObjectPointer<Decayed<T>> || IsRef<Decayed<T>>::value || std::is_same_v<Decayed<T>, std::nullptr_t>;

// The type an argument travels as.
template<typename T, typename = void> struct ErasedArg {
    using type = Decayed<T>;
};
template<typename T> struct ErasedArg<T, std::enable_if_t<isObjectLike<T>>> {
    using type = id;
};
template<typename T> struct ErasedArg<T, std::enable_if_t<IsFunction<Decayed<T>>::value>> {
    using type = const Decayed<T>&;
};
template<typename T> using ErasedArgT = typename ErasedArg<T>::type;

// The type a result travels as.
template<typename R, typename = void> struct ErasedResult {
    using type = Decayed<R>;
};
template<typename R> struct ErasedResult<R, std::enable_if_t<isObjectLike<R>>> {
    using type = Ref<Object>;
};
template<typename R> using ErasedResultT = typename ErasedResult<R>::type;

template<typename T, typename From> decltype(auto) toErasedArg(From&& value)
{
    if constexpr (isObjectLike<T>) {
        if constexpr (std::is_same_v<Decayed<From>, std::nullptr_t>)
            return static_cast<id>(nullptr);
        else if constexpr (IsRef<Decayed<From>>::value)
            return static_cast<id>(value.get());
        else
            return static_cast<id>(value);
    } else {
        return std::forward<From>(value);
    }
}

template<typename T> decltype(auto) fromErasedArg(ErasedArgT<T> value)
{
    if constexpr (IsRef<Decayed<T>>::value)
        return Decayed<T>(static_cast<decltype(std::declval<Decayed<T>>().get())>(value));
    else if constexpr (ObjectPointer<Decayed<T>>)
        return static_cast<Decayed<T>>(value);
    else if constexpr (std::is_same_v<Decayed<T>, std::nullptr_t>)
        return nullptr;
    else
        return value;
}

template<typename R, typename Value> ErasedResultT<R> toErasedResult(Value&& value)
{
    if constexpr (isObjectLike<R>) {
        if constexpr (IsRef<Decayed<Value>>::value)
            return Ref<Object>(std::forward<Value>(value));
        else
            return Ref<Object>(static_cast<Object*>(value));
    } else {
        return std::forward<Value>(value);
    }
}

template<typename R, typename... Args> using ErasedFunction = ErasedResultT<R> (*)(id, SEL, ErasedArgT<Args>...);

// The block (std::function) argument types of a signature, in order, as one tuple type.
template<typename... Args>
using BlockTypes = decltype(std::tuple_cat(
    std::declval<std::conditional_t<IsFunction<Decayed<Args>>::value, std::tuple<Decayed<Args>>, std::tuple<>>>()...));

template<typename... Args> constexpr bool hasBlocks = std::tuple_size_v<BlockTypes<Args...>> > 0;

// A spelling of a type that is the same in every library the compiler builds, without
// run-time type information (whose objects a module would export).
template<typename T> constexpr std::string_view typeSpelling() { return __PRETTY_FUNCTION__; }

template<typename F> struct FunctionTraits;

// Free functions shaped like an implementation: R fn(Self*, SEL, Args...).
template<typename R, typename Self, typename... Args> struct FunctionTraits<R (*)(Self, SEL, Args...)> {
    static constexpr auto encoding = methodEncoding<R, Args...>();
    using Blocks = BlockTypes<Args...>;
    template<auto Fn> static ErasedResultT<R> call(id self, SEL cmd, ErasedArgT<Args>... args)
    {
        if constexpr (std::is_void_v<R>)
            Fn(static_cast<Self>(self), cmd, fromErasedArg<Args>(args)...);
        else
            return toErasedResult<R>(Fn(static_cast<Self>(self), cmd, fromErasedArg<Args>(args)...));
    }
};

template<typename C, typename R, typename... Args> struct MemberTraits {
    static constexpr auto encoding = methodEncoding<R, Args...>();
    using Blocks = BlockTypes<Args...>;
    template<auto Fn> static ErasedResultT<R> call(id self, SEL, ErasedArgT<Args>... args)
    {
        if constexpr (std::is_void_v<R>)
            (static_cast<C*>(self)->*Fn)(fromErasedArg<Args>(args)...);
        else
            return toErasedResult<R>((static_cast<C*>(self)->*Fn)(fromErasedArg<Args>(args)...));
    }
};

template<typename C, typename R, typename... Args> struct FunctionTraits<R (C::*)(Args...)> : MemberTraits<C, R, Args...> {
};
template<typename C, typename R, typename... Args> struct FunctionTraits<R (C::*)(Args...) const> : MemberTraits<C, R, Args...> {
};

// Plain static functions used as class methods: the class and selector are not passed on.
template<typename F> struct StaticTraits;
template<typename R, typename... Args> struct StaticTraits<R (*)(Args...)> {
    static constexpr auto encoding = methodEncoding<R, Args...>();
    using Blocks = BlockTypes<Args...>;
    template<auto Fn> static ErasedResultT<R> call(id, SEL, ErasedArgT<Args>... args)
    {
        if constexpr (std::is_void_v<R>)
            Fn(fromErasedArg<Args>(args)...);
        else
            return toErasedResult<R>(Fn(fromErasedArg<Args>(args)...));
    }
};

template<auto Fn> IMP makeIMP() { return reinterpret_cast<IMP>(&FunctionTraits<decltype(Fn)>::template call<Fn>); }

template<auto Fn> constexpr const char* encodingOf() { return FunctionTraits<decltype(Fn)>::encoding.c_str(); }

template<auto Fn> IMP makeStaticIMP() { return reinterpret_cast<IMP>(&StaticTraits<decltype(Fn)>::template call<Fn>); }

// Calls an erased implementation with the shape that R and the arguments give. The caller
// vouches for the shape; msgSend checks it against the method's encoding first.
template<typename R = void, typename... Args> R callIMP(IMP imp, id self, SEL cmd, Args&&... args)
{
    auto fn = reinterpret_cast<ErasedFunction<R, Args...>>(imp);
    if constexpr (std::is_void_v<R>) {
        fn(self, cmd, toErasedArg<Args>(std::forward<Args>(args))...);
    } else if constexpr (isObjectLike<R>) {
        static_assert(IsRef<Decayed<R>>::value, "an object result is a Ref<T>: the caller owns what it is given");
        Ref<Object> result = fn(self, cmd, toErasedArg<Args>(std::forward<Args>(args))...);
        using Pointee = std::remove_pointer_t<decltype(std::declval<R>().get())>;
        if constexpr (std::is_same_v<Pointee, Object>)
            return result;
        else
            return R(static_cast<Pointee*>(result.get()));
    } else {
        return fn(self, cmd, toErasedArg<Args>(std::forward<Args>(args))...);
    }
}

}
