/*
 * Keeps the one application object of the process and an observer that hears of launch requests.
 * Both live in function-local slots that are made on first use and never destroyed, so they can
 * still be reached during static teardown. Window queries are passed straight on to UIWindow.
 */
#include <foundation/NSString.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIApplication.h>
#include <uikit/UIWindow.h>

namespace {

Ref<UIApplication>& installedApplication()
{
    static auto* application = new Ref<UIApplication>();
    return *application;
}

UIApplication::LaunchObserver& launchObserver()
{
    static auto* observer = new UIApplication::LaunchObserver();
    return *observer;
}

}

Class UIApplication::staticClass()
{
    static Class cls = rt::ClassBuilder<UIApplication>("UIApplication", UIResponder::staticClass())
                           .classMethod<&UIApplication::sharedApplication>("sharedApplication")
                           .method<&UIApplication::keyWindow>("keyWindow")
                           .method<&UIApplication::_accessibilityFrontMostApplication>("_accessibilityFrontMostApplication")
                           .method<&UIApplication::launchApplicationWithIdentifier>("launchApplicationWithIdentifier:suspended:")
                           .build();
    return cls;
}

UIApplication* UIApplication::sharedApplication()
{
    // A reference to the slot itself, so the assignment below installs the new object. After
    // setSharedApplication with null, the next call makes a fresh one. The slot owns the object;
    // callers get a plain pointer.
    Ref<UIApplication>& application = installedApplication();
    if (!application)
        application = make<UIApplication>();
    return application.get();
}

void UIApplication::setSharedApplication(UIApplication* application) { installedApplication() = application; }

UIWindow* UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

std::vector<UIWindow*> UIApplication::windows() const { return UIWindow::allWindows(); }

bool UIApplication::launchApplicationWithIdentifier(NSString* identifier, bool suspended)
{
    if (launchObserver())
        launchObserver()(identifier, suspended);
    // The answer is false whether or not an observer was told; nothing is launched here.
    return false;
}

UIApplication::LaunchObserver UIApplication::setLaunchObserver(LaunchObserver observer)
{
    // The old observer is handed back so that a caller can put it in place again later.
    LaunchObserver previous = std::move(launchObserver());
    launchObserver() = std::move(observer);
    return previous;
}
