#pragma once

// Message sending. msgSend<R>(receiver, sel, args...) finds the receiver's method for the
// selector, checks that the call's encoding (derived from R and the argument types at compile
// time) is the method's, and calls it:
//
//     void appear(Object* controller)
//     {
//         msgSend<void>(controller, NIM_SEL("viewDidAppear:"), true);
//         Ref<NSArray> layouts = msgSend<Ref<NSArray>>(controller, NIM_SEL("recentAppLayouts"));
//     }
//
// A null receiver answers zero: R{} (null, false, 0, a zeroed structure) without calling
// anything. An unknown selector or a call whose encoding differs from the method's is refused
// with one diagnostic line naming the class, the selector and both encodings, and answers zero.
//
// Pitfall: argument types must be exact. Pass 0.0 to a double parameter, not 0.

#include <runtime/Class.h>
#include <runtime/Diagnostics.h>
#include <runtime/Erasure.h>

#include <string_view>

namespace rt {

// Reports an unknown selector or a mismatched call, in one line.
void reportUnrecognized(id receiver, SEL, std::string_view callEncoding);
void reportMismatch(id receiver, SEL, std::string_view callEncoding, std::string_view methodEncoding);
void reportWrongResultClass(id receiver, SEL, Class expected, id result);
void reportBlockMismatch(id receiver, SEL, std::string_view callEncoding);

// Compares encodings the way the run time does: offsets in a declared encoding ("v16@0:8")
// do not count.
bool encodingsMatch(std::string_view call, std::string_view method);

template<typename T> id receiverOf(const T& receiver)
{
    if constexpr (IsRef<Decayed<T>>::value)
        return static_cast<id>(receiver.get());
    else if constexpr (std::is_same_v<Decayed<T>, std::nullptr_t>)
        return nullptr;
    else
        return const_cast<id>(static_cast<const Object*>(receiver));
}

// The method a call would run, after the encoding check; null (with the diagnostic) when refused.
template<typename R, typename... Args> Method resolveForCall(id receiver, SEL sel)
{
    static constexpr auto encoding = methodEncoding<R, Args...>();
    Method method = receiver->isa()->lookUpMethod(sel);
    if (!method) {
        reportUnrecognized(receiver, sel, encoding.view());
        return nullptr;
    }
    if (!encodingsMatch(encoding.view(), method->types)) {
        reportMismatch(receiver, sel, encoding.view(), method->types);
        return nullptr;
    }
    if constexpr (hasBlocks<Args...>) {
        if (!method->blockTypes.empty() && method->blockTypes != typeSpelling<BlockTypes<Args...>>()) {
            reportBlockMismatch(receiver, sel, encoding.view());
            return nullptr;
        }
    }
    return method;
}

}

template<typename R = void, typename Receiver, typename... Args> R msgSend(const Receiver& receiverValue, SEL sel, Args&&... args)
{
    id receiver = rt::receiverOf(receiverValue);
    if (!receiver)
        return R();
    Method method = rt::resolveForCall<R, Args...>(receiver, sel);
    if (!method)
        return R();
    if constexpr (rt::IsRef<rt::Decayed<R>>::value) {
        Ref<Object> result = rt::callIMP<Ref<Object>>(method->imp, receiver, sel, std::forward<Args>(args)...);
        using Pointee = std::remove_pointer_t<decltype(std::declval<R>().get())>;
        if constexpr (std::is_same_v<Pointee, Object>) {
            return result;
        } else {
            if (result && !result->isKindOfClass(Pointee::staticClass())) {
                rt::reportWrongResultClass(receiver, sel, Pointee::staticClass(), result.get());
                return R();
            }
            return R(static_cast<Pointee*>(result.get()));
        }
    } else {
        return rt::callIMP<R>(method->imp, receiver, sel, std::forward<Args>(args)...);
    }
}

// Perform-selector: calls a method of no argument or one object argument by selector, whether
// it returns nothing ("v@:", "v@:@") or an object ("@@:", "@@:@"). Any other shape is refused
// with a diagnostic. A method that returns nothing answers null.
Ref<Object> performSelector(id receiver, SEL);
Ref<Object> performSelector(id receiver, SEL, id argument);
