#pragma once

// The methods the extension adds to and replaces on SpringBoard's classes, one function each,
// named after class and selector, with the slot of each replaced method's previous
// implementation beside it. The load entry (Tweak.cpp) installs them in the order of its
// table; each subsystem's file defines its own.

#include <runtime/Runtime.h>

namespace nimbrel {

// Main switcher controller (SwitcherController.cpp).
namespace switcher {
    extern IMP previousViewDidLoad;
    extern IMP previousViewDidAppear;
    extern IMP previousDeleteAppLayouts;

    void addSBMainSwitcherObserers(id self, SEL);
    void performSBMainSwitcherViewControllerNotification(id self, SEL, Object* notification);
    void viewDidLoad(id self, SEL);
    void viewDidAppear(id self, SEL, bool animated);
    void deleteAppLayoutsMatchingBundleIdentifier(id self, SEL, Object* bundleIdentifier);
    Ref<Object> getApps(id self, SEL);
    void logBundles(id self, SEL);
    void removeAppLayout(id self, SEL, Object* layout);
    Ref<Object> getBundleIDFromAppLayout(id self, SEL, Object* layout);
}

// Overlay host, on the deck switcher's pass-through view (OverlayHost.cpp, Presentation.cpp,
// ApplicationRecords.cpp).
namespace host {
    extern IMP previousDidMoveToWindow;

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
}

// Gesture bridge and title subtitle (GestureBridge.cpp).
namespace bridge {
    extern IMP previousDidBeginGesture;
    extern IMP previousDidUpdateGesture;
    extern IMP previousDidEndGesture;
    extern IMP previousSubtitleText;

    void didBeginGesture(id self, SEL, Object* transaction, Object* gesture);
    void didUpdateGesture(id self, SEL, Object* transaction, Object* gesture);
    void didEndGesture(id self, SEL, Object* transaction, Object* gesture);
    Ref<Object> subtitleText(id self, SEL);
}

}
