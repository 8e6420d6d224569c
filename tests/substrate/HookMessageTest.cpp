/*
 * Hooks methods with MSHookMessageEx on classes made at run time and reads from a text trace which
 * implementations ran, and in what order. greet clears the trace, sends the message and returns
 * what the implementations appended. A hook adds its own entry, then calls on through the global
 * slot that MSHookMessageEx filled, so a slot must be filled before its hook first runs. The trace
 * and the slots are globals shared by the tests, because the implementations are plain functions
 * and can capture nothing.
 */
#include <runtime/Runtime.h>
#include <substrate/Substrate.h>
#include <support/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test builds its own pair of classes at run time, so hooks never leak between tests.
struct Hierarchy {
    Class base;
    Class sub;
    Ref<Object> baseObject;
    Ref<Object> subObject;
};

std::string g_trace;

void baseGreet(id, SEL) { g_trace += "base;"; }
void subGreet(id, SEL) { g_trace += "sub;"; }

// The prefix names both classes, so "Own" gives OwnBase and OwnSub. Callers pass different
// prefixes, which keeps one test's hooks off another's classes.
Hierarchy makeHierarchy(const std::string& name, bool subOverrides)
{
    Hierarchy h;
    h.base = objc_allocateClassPair(Object::staticClass(), (name + "Base").c_str(), 0);
    objc_registerClassPair(h.base);
    h.sub = objc_allocateClassPair(h.base, (name + "Sub").c_str(), 0);
    objc_registerClassPair(h.sub);
    // The subclass is already registered here. Without subOverrides it gets no greet of its own
    // and answers with the base's.
    class_addMethod(h.base, NIM_SEL("greet"), rt::makeIMP<&baseGreet>(), "v@:");
    if (subOverrides)
        class_addMethod(h.sub, NIM_SEL("greet"), rt::makeIMP<&subGreet>(), "v@:");
    h.baseObject = h.base->createInstance();
    h.subObject = h.sub->createInstance();
    return h;
}

// MSHookMessageEx writes these through the pointer it is given, and the hooks read them at call
// time.
IMP g_subSlot = nullptr;
IMP g_baseSlot = nullptr;

void subHook(id self, SEL cmd)
{
    g_trace += "subHook;";
    rt::callIMP<void>(g_subSlot, self, cmd);
}

void baseHook(id self, SEL cmd)
{
    g_trace += "baseHook;";
    rt::callIMP<void>(g_baseSlot, self, cmd);
}

std::string greet(const Ref<Object>& object)
{
    // Clearing first makes the result cover this one send, whatever ran before.
    g_trace.clear();
    msgSend<void>(object, NIM_SEL("greet"));
    return g_trace;
}

TEST(HookMessage, OwnMethodIsReplacedAndTheSlotHoldsTheOriginal)
{
    Hierarchy h = makeHierarchy("Own", false);
    // Reset so that the check below cannot pass on a value left by another test.
    g_baseSlot = nullptr;
    MSHookMessageEx(h.base, NIM_SEL("greet"), rt::makeIMP<&baseHook>(), &g_baseSlot);
    // Relies on makeIMP giving the same value each time for the same function.
    EXPECT_EQ(g_baseSlot, rt::makeIMP<&baseGreet>());
    EXPECT_EQ(greet(h.baseObject), "baseHook;base;");
    EXPECT_EQ(greet(h.subObject), "baseHook;base;") << "a subclass that does not override sees the hook";
}

TEST(HookMessage, OverridingSubclassIsUntouchedByAHookOnItsSuperclass)
{
    Hierarchy h = makeHierarchy("Overriding", true);
    MSHookMessageEx(h.base, NIM_SEL("greet"), rt::makeIMP<&baseHook>(), &g_baseSlot);
    EXPECT_EQ(greet(h.subObject), "sub;");
    EXPECT_EQ(greet(h.baseObject), "baseHook;base;");
}

TEST(HookMessage, InheritedMethodGetsAnOverrideThatReachesTheSuperclassAtCallTime)
{
    Hierarchy h = makeHierarchy("Inherited", false);
    EXPECT_EQ(greet(h.subObject), "base;") << "warms the method cache before the hooks";

    g_subSlot = nullptr;
    MSHookMessageEx(h.sub, NIM_SEL("greet"), rt::makeIMP<&subHook>(), &g_subSlot);
    // An assertion that ends the test, since subHook would otherwise call through a null slot.
    ASSERT_NE(g_subSlot, nullptr);
    EXPECT_NE(h.sub->ownMethod(NIM_SEL("greet")), nullptr) << "the hook adds an override to the class";
    EXPECT_STREQ(method_getTypeEncoding(h.sub->ownMethod(NIM_SEL("greet"))), "v@:") << "with the inherited method's encoding";
    EXPECT_EQ(greet(h.subObject), "subHook;base;");
    EXPECT_EQ(greet(h.baseObject), "base;") << "the superclass's instances are not hooked";

    // g_subSlot is not set again, yet the trace must now go subHook, baseHook, base. Had the slot
    // simply held baseGreet from the time of the first hook, baseHook would be missing from the
    // trace.
    MSHookMessageEx(h.base, NIM_SEL("greet"), rt::makeIMP<&baseHook>(), &g_baseSlot);
    EXPECT_EQ(greet(h.subObject), "subHook;baseHook;base;") << "a later hook on the superclass is still reached";
    EXPECT_EQ(greet(h.baseObject), "baseHook;base;");
}

TEST(HookMessage, NullClassOrSelectorOrMissingMethodInstallsNothing)
{
    Hierarchy h = makeHierarchy("Null", false);
    // A real implementation, neither null nor the one greet resolves to, so a slot that was
    // cleared and one that was filled with the inherited method would both fail the comparison.
    IMP sentinel = rt::makeIMP<&subGreet>();
    struct Case {
        const char* rule;
        Class cls;
        SEL sel;
    };
    Case cases[] = {
        { "null class", nullptr, NIM_SEL("greet") },
        { "null selector", h.sub, nullptr },
        { "a selector nothing answers", h.sub, NIM_SEL("wave") },
    };
    support::DiagnosticCapture refusals;
    for (auto& c : cases) {
        SCOPED_TRACE(c.rule);
        IMP slot = sentinel;
        MSHookMessageEx(c.cls, c.sel, rt::makeIMP<&subHook>(), &slot);
        EXPECT_EQ(slot, sentinel) << "the slot is left as it was";
        EXPECT_EQ(greet(h.subObject), "base;");
        // Shows that the refused hook was not added as a new method under the unknown selector.
        EXPECT_FALSE(h.subObject->respondsToSelector(NIM_SEL("wave")));
    }
}

// The trampoline must pass every kind of argument and result through untouched: integers,
// doubles in vector registers, structures, and object results returned through memory.
struct Wide {
    double x;
    double y;
};
}

// The specialization has to be declared outside the unnamed namespace, and before encodingOf meets
// a signature that contains Wide.
template<> struct rt::Encoding<Wide> {
    static constexpr EncodingString value { "{Wide=dd}" };
};

namespace {

IMP g_wideSlot = nullptr;

// Under the System V x86-64 convention the hidden result pointer, self, the selector, a, extra and
// c use up the six integer registers, so e and f travel on the stack.
Ref<Object> baseCombine(id self, SEL, int a, double b, Wide w, Object* extra, long c, double d, int e, int f)
{
    g_trace = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(w.x) + "," + std::to_string(w.y) + "," + std::to_string(c)
        + "," + std::to_string(d) + "," + std::to_string(e) + "," + std::to_string(f);
    return extra ? Ref<Object>(extra) : Ref<Object>(self);
}

Ref<Object> subCombine(id self, SEL cmd, int a, double b, Wide w, Object* extra, long c, double d, int e, int f)
{
    // Adding one to the first argument proves that the hook ran: the test sends 1 and the trace
    // must begin with 2. The other arguments go on unchanged.
    return rt::callIMP<Ref<Object>>(g_wideSlot, self, cmd, a + 1, b, w, extra, c, d, e, f);
}

TEST(HookMessage, TrampolinePassesEveryArgumentAndResultThrough)
{
    Hierarchy h = makeHierarchy("Wide", false);
    class_addMethod(h.base, NIM_SEL("combine:::::::"), rt::makeIMP<&baseCombine>(), rt::encodingOf<&baseCombine>());
    MSHookMessageEx(h.sub, NIM_SEL("combine:::::::"), rt::makeIMP<&subCombine>(), &g_wideSlot);
    // An object other than the receiver, so a result of self by mistake would be noticed.
    Ref<Object> extra = h.baseObject;
    Ref<Object> result
        = msgSend<Ref<Object>>(h.subObject, NIM_SEL("combine:::::::"), 1, 2.5, Wide { 3.25, 4.5 }, extra.get(), 5L, 6.75, 7, 8);
    // std::to_string prints doubles with six decimals, and the values chosen are exact in binary,
    // so the text has no rounding in it.
    EXPECT_EQ(g_trace, "2,2.500000,3.250000,4.500000,5,6.750000,7,8");
    EXPECT_EQ(result.get(), extra.get());
}

}

#include <dlfcn.h>

namespace {

// Extensions find these by their C names, as a loader resolves them in a loaded library.
TEST(Exports, TheRuntimeAndSubstrateFunctionsHaveCLinkage)
{
    struct Case {
        const char* name;
        void* expected;
    };
    Case cases[] = {
        { "objc_getClass", reinterpret_cast<void*>(&objc_getClass) },
        { "class_addMethod", reinterpret_cast<void*>(&class_addMethod) },
        { "MSHookMessageEx", reinterpret_cast<void*>(&MSHookMessageEx) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // dlsym looks up the plain name. A function with C++ linkage is exported under a mangled
        // name, so the lookup would give null and not match.
        EXPECT_EQ(dlsym(RTLD_DEFAULT, c.name), c.expected);
    }
}

}
