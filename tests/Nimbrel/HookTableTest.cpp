// The extension's hook table as its load entry installs it: every method it adds and every
// method it replaces, with the class, the selector, the encoding and the order, compared with
// the table the extension is designed to.
//
// The program defines class_addMethod and MSHookMessageEx itself and exports them, so the
// module, loaded here with dlopen, calls these first; each records the call and hands it on to
// the run time's or the substrate's own.

#include <foundation/Foundation.h>
#include <springboard/SpringBoardClasses.h>
#include <substrate/Substrate.h>
#include <support/TemporaryFolder.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step {
    std::string className;
    std::string selector;
    // "add" for class_addMethod, "replace" for MSHookMessageEx.
    std::string kind;
    // For an add the encoding it passes; for a replacement that of the method it replaces.
    std::string encoding;

    bool operator==(const Step&) const = default;
};

void PrintTo(const Step& step, std::ostream* out)
{
    *out << step.kind << " -[" << step.className << " " << step.selector << "] \"" << step.encoding << "\"";
}

bool g_recording = false;
// Nonzero inside MSHookMessageEx, whose own class_addMethod (for an inherited method) is part of
// the replacement and not a step of its own.
int g_hookDepth = 0;

std::vector<Step>& recorded()
{
    static std::vector<Step> steps;
    return steps;
}

// The extension's own classes and categories are registered through class_addMethod too, on
// other classes; only SpringBoard's classes carry the table.
bool isSpringBoardClass(Class cls) { return cls && !cls->isMetaclass() && cls->name().rfind("SB", 0) == 0; }

template<typename Function> Function next(const char* name)
{
    static_assert(sizeof(Function) == sizeof(void*));
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}

extern "C" __attribute__((visibility("default"))) bool class_addMethod(Class cls, SEL sel, IMP imp, const char* types)
{
    static auto real = next<bool (*)(Class, SEL, IMP, const char*)>("class_addMethod");
    if (g_recording && g_hookDepth == 0 && isSpringBoardClass(cls))
        recorded().push_back({ cls->name(), sel_getName(sel), "add", types ? types : "" });
    return real(cls, sel, imp, types);
}

extern "C" __attribute__((visibility("default"))) void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result)
{
    static auto real = next<void (*)(Class, SEL, IMP, IMP*)>("MSHookMessageEx");
    if (g_recording && cls && sel) {
        Method method = class_getInstanceMethod(cls, sel);
        recorded().push_back({ cls->name(), sel_getName(sel), "replace", method ? method->types : "(none)" });
    }
    ++g_hookDepth;
    real(cls, sel, replacement, result);
    --g_hookDepth;
}

namespace {

const std::vector<Step> expectedTable = {
    { "SBMainSwitcherViewController", "addSBMainSwitcherObserers", "add", "v@:" },
    { "SBMainSwitcherViewController", "performSBMainSwitcherViewControllerNotification:", "add", "v@:@" },
    { "SBMainSwitcherViewController", "viewDidLoad", "replace", "v@:" },
    { "SBMainSwitcherViewController", "viewDidAppear:", "replace", "v@:B" },
    { "SBMainSwitcherViewController", "_deleteAppLayoutsMatchingBundleIdentifier:", "replace", "v@:@" },
    { "SBMainSwitcherViewController", "getApps", "add", "@@:" },
    { "SBMainSwitcherViewController", "logBundles", "add", "v@:" },
    { "SBMainSwitcherViewController", "removeAppLayout:", "add", "v@:@" },
    { "SBMainSwitcherViewController", "getBundleIDFromAppLayout:", "add", "@@:@" },
    { "SBFTouchPassThroughView", "addSBSwitcherObserers", "add", "v@:" },
    { "SBFTouchPassThroughView", "didMoveToWindow", "replace", "v@:" },
    { "SBFTouchPassThroughView", "setupSubviews", "add", "v@:" },
    { "SBFTouchPassThroughView", "configureUI", "add", "v@:" },
    { "SBFTouchPassThroughView", "setupConstraints", "add", "v@:" },
    { "SBFTouchPassThroughView", "showNimbrelView", "add", "v@:" },
    { "SBFTouchPassThroughView", "HideNimbrelView", "add", "v@:" },
    { "SBFTouchPassThroughView", "updateRouterWithFrontMostApplications:", "add", "v@:@" },
    { "SBFTouchPassThroughView", "screenshot", "add", "@@:" },
    { "SBFTouchPassThroughView", "updateLayoutContainerWithStruct:", "add", "v@:@" },
    { "SBFTouchPassThroughView", "getPackedLayoutStructForApplication:", "add", "@@:@" },
    { "SBFTouchPassThroughView", "performSBSwitcherAppSuggestionsContentViewNotification:", "add", "v@:@" },
    { "SBFluidSwitcherGestureManager", "fluidSwitcherGestureTransaction:didBeginGesture:", "replace", "v@:@@" },
    { "SBFluidSwitcherGestureManager", "fluidSwitcherGestureTransaction:didUpdateGesture:", "replace", "v@:@@" },
    { "SBFluidSwitcherGestureManager", "fluidSwitcherGestureTransaction:didEndGesture:", "replace", "v@:@@" },
    { "SBFluidSwitcherSpaceTitleItem", "subtitleText", "replace", "@@:" },
};

TEST(HookTable, TheLoadEntryInstallsTheTableInOrder)
{
    // An empty preferences root: the setting is on by its registered default.
    support::TemporaryFolder root("nimbrel-hook-table");
    NSUserDefaults::setPreferencesRoot(root.path().string());
    springboard::registerClasses();
    springboard::registerViewClasses();

    g_recording = true;
    void* module = dlopen(NIMBREL_MODULE_PATH, RTLD_NOW | RTLD_GLOBAL);
    g_recording = false;
    ASSERT_NE(module, nullptr) << dlerror();

    const std::vector<Step>& steps = recorded();
    for (std::size_t i = 0; i < std::max(steps.size(), expectedTable.size()); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        ASSERT_LT(i, steps.size()) << "missing";
        ASSERT_LT(i, expectedTable.size()) << "one step too many";
        EXPECT_EQ(steps[i], expectedTable[i]);
    }

    // What each step left behind: an added method answers with the encoding it was given, and a
    // replaced one keeps the encoding of the method it replaced.
    for (const Step& step : expectedTable) {
        SCOPED_TRACE(step.className + " " + step.selector);
        Class cls = objc_getClass(step.className.c_str());
        ASSERT_NE(cls, nullptr);
        Method own = cls->ownMethod(sel_registerName(step.selector.c_str()));
        ASSERT_NE(own, nullptr) << "the class itself answers the selector now";
        EXPECT_EQ(own->types, step.encoding);
    }
}

}
