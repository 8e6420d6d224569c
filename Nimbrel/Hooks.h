#pragma once

// The methods the extension adds to and replaces on SpringBoard's classes, one function each,
// named after class and selector, with the slot of each replaced method's previous
// implementation beside it. The load entry (Tweak.cpp) installs them in the order of its
// table; each subsystem's file defines its own.

#include <runtime/Runtime.h>

#include <utility>

namespace nimbrel {

// The implementation that a replacement took the place of, typed by the replacement's own
// signature: it is called with the same receiver, selector and arguments, and a call with
// arguments of another shape does not compile.
//
//     void viewDidAppear(id self, SEL, bool animated);
//     extern Previous<&viewDidAppear> previousViewDidAppear;
//     previousViewDidAppear(self, cmd, animated);
//
// The substrate fills the slot when the hook goes on; until then it is null and a call does
// nothing and answers zero.
template<typename Signature> class PreviousImplementation;

// An argument passes as the parameter does in a braced initialisation: no narrowing, and no
// pointer taken for a flag.
template<typename From, typename To>
concept PassesAs = requires(From&& from)
{
    To { std::forward<From>(from) };
};

template<typename R, typename... Args> class PreviousImplementation<R (*)(id, SEL, Args...)> {
public:
    constexpr PreviousImplementation() = default;
    PreviousImplementation(const PreviousImplementation&) = delete;

    explicit operator bool() const { return m_imp != nullptr; }

    template<typename... Given>
    requires(sizeof...(Given) == sizeof...(Args) && (PassesAs<Given, Args> && ...)) R operator()(id self, SEL cmd, Given&&... args) const
    {
        if (!m_imp)
            return R();
        return rt::callIMP<R>(m_imp, self, cmd, Args { std::forward<Given>(args) }...);
    }

    // Where the substrate writes the implementation it replaced.
    IMP* slot() { return &m_imp; }

private:
    IMP m_imp { nullptr };
};

template<auto Replacement> using Previous = PreviousImplementation<decltype(Replacement)>;

// Main switcher controller (SwitcherController.cpp).
namespace switcher {
    void addSBMainSwitcherObserers(id self, SEL);
    void performSBMainSwitcherViewControllerNotification(id self, SEL, Object* notification);
    void viewDidLoad(id self, SEL);
    void viewDidAppear(id self, SEL, bool animated);
    void deleteAppLayoutsMatchingBundleIdentifier(id self, SEL, Object* bundleIdentifier);
    Ref<Object> getApps(id self, SEL);
    void logBundles(id self, SEL);
    void removeAppLayout(id self, SEL, Object* layout);
    Ref<Object> getBundleIDFromAppLayout(id self, SEL, Object* layout);

    extern Previous<&viewDidLoad> previousViewDidLoad;
    extern Previous<&viewDidAppear> previousViewDidAppear;
    extern Previous<&deleteAppLayoutsMatchingBundleIdentifier> previousDeleteAppLayouts;
}

// Overlay host, on the deck switcher's pass-through view (OverlayHost.cpp, Presentation.cpp,
// ApplicationRecords.cpp).
namespace host {
    void addSBSwitcherObserers(id self, SEL);
    void didMoveToWindow(id self, SEL);
    void setupSubviews(id self, SEL);
    void configureUI(id self, SEL);
    void setupConstraints(id self, SEL);
    void showNimbrelView(id self, SEL);
    void HideNimbrelView(id self, SEL);
    void updateRouterWithFrontMostApplications(id self, SEL, Object* application);
    Ref<Object> screenshot(id self, SEL);
    void updateLayoutContainerWithStruct(id self, SEL, Object* record);
    Ref<Object> getPackedLayoutStructForApplication(id self, SEL, Object* application);
    void performSBSwitcherAppSuggestionsContentViewNotification(id self, SEL, Object* notification);

    extern Previous<&didMoveToWindow> previousDidMoveToWindow;
}

// Gesture bridge and title subtitle (GestureBridge.cpp).
namespace bridge {
    void didBeginGesture(id self, SEL, Object* transaction, Object* gesture);
    void didUpdateGesture(id self, SEL, Object* transaction, Object* gesture);
    void didEndGesture(id self, SEL, Object* transaction, Object* gesture);
    Ref<Object> subtitleText(id self, SEL);

    extern Previous<&didBeginGesture> previousDidBeginGesture;
    extern Previous<&didUpdateGesture> previousDidUpdateGesture;
    extern Previous<&didEndGesture> previousDidEndGesture;
    extern Previous<&subtitleText> previousSubtitleText;
}

}
