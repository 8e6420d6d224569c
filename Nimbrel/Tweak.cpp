// The extension's load entry: the only constructor of the module. It opens the preferences
// suite, reads the one setting and, when it is on, adds its methods to SpringBoard's classes and
// replaces the ones it hooks, in the order of the table below. Nothing is ever removed.

#include "Hooks.h"
#include "ModuleState.h"
#include "RemoteLog.h"

#include <foundation/Foundation.h>
#include <substrate/Substrate.h>

#include <Extensions/Extensions.h>
#include <UI/Registration.h>

using namespace nimbrel;

namespace {

// Adds the function under the selector, with the encoding its own signature gives. The result
// is not used: a method the class already defines itself stays in place.
template<auto Implementation> void add(Class cls, const char* selector)
{
    class_addMethod(cls, sel_registerName(selector), rt::makeIMP<Implementation>(), rt::encodingOf<Implementation>());
}

// Replaces the method under the selector; the slot, of the replacement's own type, receives
// the implementation that was in place.
template<auto Replacement> void replace(Class cls, const char* selector, Previous<Replacement>& previous)
{
    MSHookMessageEx(cls, sel_registerName(selector), rt::makeIMP<Replacement>(), previous.slot());
}

void installHooks()
{
    Class controller = objc_getClass("SBMainSwitcherViewController");
    add<&switcher::addSBMainSwitcherObserers>(controller, "addSBMainSwitcherObserers");
    add<&switcher::performSBMainSwitcherViewControllerNotification>(controller, "performSBMainSwitcherViewControllerNotification:");
    replace<&switcher::viewDidLoad>(controller, "viewDidLoad", switcher::previousViewDidLoad);
    replace<&switcher::viewDidAppear>(controller, "viewDidAppear:", switcher::previousViewDidAppear);
    replace<&switcher::deleteAppLayoutsMatchingBundleIdentifier>(
        controller, "_deleteAppLayoutsMatchingBundleIdentifier:", switcher::previousDeleteAppLayouts);
    add<&switcher::getApps>(controller, "getApps");
    add<&switcher::logBundles>(controller, "logBundles");
    add<&switcher::removeAppLayout>(controller, "removeAppLayout:");
    add<&switcher::getBundleIDFromAppLayout>(controller, "getBundleIDFromAppLayout:");

    Class passThrough = objc_getClass("SBFTouchPassThroughView");
    add<&host::addSBSwitcherObserers>(passThrough, "addSBSwitcherObserers");
    replace<&host::didMoveToWindow>(passThrough, "didMoveToWindow", host::previousDidMoveToWindow);
    add<&host::setupSubviews>(passThrough, "setupSubviews");
    add<&host::configureUI>(passThrough, "configureUI");
    add<&host::setupConstraints>(passThrough, "setupConstraints");
    add<&host::showNimbrelView>(passThrough, "showNimbrelView");
    add<&host::HideNimbrelView>(passThrough, "HideNimbrelView");
    add<&host::updateRouterWithFrontMostApplications>(passThrough, "updateRouterWithFrontMostApplications:");
    add<&host::screenshot>(passThrough, "screenshot");
    add<&host::updateLayoutContainerWithStruct>(passThrough, "updateLayoutContainerWithStruct:");
    add<&host::getPackedLayoutStructForApplication>(passThrough, "getPackedLayoutStructForApplication:");
    add<&host::performSBSwitcherAppSuggestionsContentViewNotification>(
        passThrough, "performSBSwitcherAppSuggestionsContentViewNotification:");

    Class gestureManager = objc_getClass("SBFluidSwitcherGestureManager");
    replace<&bridge::didBeginGesture>(gestureManager, "fluidSwitcherGestureTransaction:didBeginGesture:", bridge::previousDidBeginGesture);
    replace<&bridge::didUpdateGesture>(
        gestureManager, "fluidSwitcherGestureTransaction:didUpdateGesture:", bridge::previousDidUpdateGesture);
    replace<&bridge::didEndGesture>(gestureManager, "fluidSwitcherGestureTransaction:didEndGesture:", bridge::previousDidEndGesture);

    Class titleItem = objc_getClass("SBFluidSwitcherSpaceTitleItem");
    replace<&bridge::subtitleText>(titleItem, "subtitleText", bridge::previousSubtitleText);
}

__attribute__((constructor)) void nimbrelLoad()
{
    // On the phone the runtime registers the image's classes and attaches its categories when
    // it loads, before any constructor runs, whatever the setting says.
    nimbrel_registerUIClasses();
    installExtensions();

    prefs = make<NSUserDefaults>()->initWithSuiteName(NS("dr.tavisk.nimbrelprefs"));
    updateSettings();

    // Diagnostic lines go to 127.0.0.1 unless the person named a receiver.
    Ref<Object> receiver = prefs ? prefs->objectForKey(NS("RemoteLogHost")) : nullptr;
    setRemoteLogReceiver(objectCast<NSString>(receiver.get()));

    if (!isEnabled)
        return;
    installHooks();
}

}
