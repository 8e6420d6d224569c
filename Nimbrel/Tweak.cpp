// The extension's load entry: the only constructor of the module. It opens the preferences
// suite, reads the one setting and, when it is on, adds seventeen methods to and replaces eight
// methods of SpringBoard's classes, in the order of the table below. Nothing is ever removed.

#include "Hooks.h"
#include "ModuleState.h"
#include "RemoteLog.h"

#include <Extensions/Extensions.h>
#include <UI/Registration.h>
#include <foundation/Foundation.h>
#include <substrate/Substrate.h>

using namespace nimbrel;

namespace {

void add(Class cls, const char* selector, IMP implementation, const char* types)
{
    // The result is not used: a method the class already defines itself stays in place.
    class_addMethod(cls, sel_registerName(selector), implementation, types);
}

void replace(Class cls, const char* selector, IMP replacement, IMP* previous)
{
    MSHookMessageEx(cls, sel_registerName(selector), replacement, previous);
}

void installHooks()
{
    Class controller = objc_getClass("SBMainSwitcherViewController");
    add(controller, "addSBMainSwitcherObserers", rt::makeIMP<&switcher::addSBMainSwitcherObserers>(), "v@:");
    add(controller, "performSBMainSwitcherViewControllerNotification:", rt::makeIMP<&switcher::performSBMainSwitcherViewControllerNotification>(), "v@:@");
    replace(controller, "viewDidLoad", rt::makeIMP<&switcher::viewDidLoad>(), &switcher::previousViewDidLoad);
    replace(controller, "viewDidAppear:", rt::makeIMP<&switcher::viewDidAppear>(), &switcher::previousViewDidAppear);
    replace(controller, "_deleteAppLayoutsMatchingBundleIdentifier:", rt::makeIMP<&switcher::deleteAppLayoutsMatchingBundleIdentifier>(),
        &switcher::previousDeleteAppLayouts);
    add(controller, "getApps", rt::makeIMP<&switcher::getApps>(), "@@:");
    add(controller, "logBundles", rt::makeIMP<&switcher::logBundles>(), "v@:");
    add(controller, "removeAppLayout:", rt::makeIMP<&switcher::removeAppLayout>(), "v@:@");
    add(controller, "getBundleIDFromAppLayout:", rt::makeIMP<&switcher::getBundleIDFromAppLayout>(), "@@:@");

    Class passThrough = objc_getClass("SBFTouchPassThroughView");
    add(passThrough, "addSBSwitcherObserers", rt::makeIMP<&host::addSBSwitcherObserers>(), "v@:");
    replace(passThrough, "didMoveToWindow", rt::makeIMP<&host::didMoveToWindow>(), &host::previousDidMoveToWindow);
    add(passThrough, "setupSubviews", rt::makeIMP<&host::setupSubviews>(), "v@:");
    add(passThrough, "configureUI", rt::makeIMP<&host::configureUI>(), "v@:");
    add(passThrough, "setupConstraints", rt::makeIMP<&host::setupConstraints>(), "v@:");
    add(passThrough, "showNimbrelView", rt::makeIMP<&host::showNimbrelView>(), "v@:");
    add(passThrough, "HideNimbrelView", rt::makeIMP<&host::HideNimbrelView>(), "v@:");
    add(passThrough, "updateRouterWithFrontMostApplications:", rt::makeIMP<&host::updateRouterWithFrontMostApplications>(), "v@:@");
    add(passThrough, "screenshot", rt::makeIMP<&host::screenshot>(), "@@:");
    add(passThrough, "updateLayoutContainerWithStruct:", rt::makeIMP<&host::updateLayoutContainerWithStruct>(), "v@:@");
    add(passThrough, "getPackedLayoutStructForApplication:", rt::makeIMP<&host::getPackedLayoutStructForApplication>(), "@@:@");
    add(passThrough, "performSBSwitcherAppSuggestionsContentViewNotification:",
        rt::makeIMP<&host::performSBSwitcherAppSuggestionsContentViewNotification>(), "v@:@");

    Class gestureManager = objc_getClass("SBFluidSwitcherGestureManager");
    replace(gestureManager, "fluidSwitcherGestureTransaction:didBeginGesture:", rt::makeIMP<&bridge::didBeginGesture>(), &bridge::previousDidBeginGesture);
    replace(gestureManager, "fluidSwitcherGestureTransaction:didUpdateGesture:", rt::makeIMP<&bridge::didUpdateGesture>(), &bridge::previousDidUpdateGesture);
    replace(gestureManager, "fluidSwitcherGestureTransaction:didEndGesture:", rt::makeIMP<&bridge::didEndGesture>(), &bridge::previousDidEndGesture);

    Class titleItem = objc_getClass("SBFluidSwitcherSpaceTitleItem");
    replace(titleItem, "subtitleText", rt::makeIMP<&bridge::subtitleText>(), &bridge::previousSubtitleText);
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
