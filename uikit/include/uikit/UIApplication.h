#pragma once

// UIApplication is the process's application object, the end of the responder chain. A host
// program installs its own (an object of a registered subclass, as SpringBoard's is) with
// setSharedApplication; until then sharedApplication gives a plain default one.
//
//     void adopt(UIApplication* springBoard)
//     {
//         UIApplication::setSharedApplication(springBoard);
//         Ref<UIApplication> app = msgSend<Ref<UIApplication>>(UIApplication::staticClass(), NIM_SEL("sharedApplication"));
//     }
//
// The base class answers the calls that a host's subclass overrides with empty answers: no
// front-most application, and a launch request that launches nothing. A host can watch the
// launch requests that reach the base through an observer.

#include <uikit/UIResponder.h>

#include <functional>
#include <vector>

class NSString;
class UIWindow;

class UIApplication : public UIResponder {
public:
    static Class staticClass();

    UIApplication() = default;

    static UIApplication* sharedApplication();
    // Installs the process's application object (null puts the default back).
    static void setSharedApplication(UIApplication*);

    // The window made key last, or null.
    UIWindow* keyWindow() const;
    // The windows that exist, in the order they were made.
    std::vector<UIWindow*> windows() const;

    // The base: null, and false after telling the launch observer.
    Object* _accessibilityFrontMostApplication() const { return nullptr; }
    bool launchApplicationWithIdentifier(NSString* identifier, bool suspended);

    using LaunchObserver = std::function<void(NSString* identifier, bool suspended)>;
    // Installs the observer of launch requests that reach the base and returns the previous one.
    static LaunchObserver setLaunchObserver(LaunchObserver);
};
