// The main switcher controller extension: keeps `appLayouts` current and logged, prunes the
// switcher when the controller's view loads, opens the previous application on request, and
// keeps the record cache and the router in step with SpringBoard's deletions.

#include "Hooks.h"
#include "ModuleState.h"
#include "Notifications.h"
#include "RemoteLog.h"
#include "SpringBoard.h"

#include <foundation/Foundation.h>
#include <uikit/UIView.h>

#include <UI/Router/RouterView.h>

namespace nimbrel::switcher {

Previous<&viewDidLoad> previousViewDidLoad;
Previous<&viewDidAppear> previousViewDidAppear;
Previous<&deleteAppLayoutsMatchingBundleIdentifier> previousDeleteAppLayouts;

namespace {

    Ref<NSString> bundleIDOfLayout(id controller, Object* layout)
    {
        Ref<Object> identifier = performSelector(controller, NIM_SEL("getBundleIDFromAppLayout:"), layout);
        return objectCast<NSString>(identifier.get());
    }

    bool sameString(NSString* a, NSString* b) { return a && b && a->isEqualToString(b); }

    // The applications that must stay in the switcher: SpringBoard deletes every layout that
    // shows an application, so deleting an application that shares a layout with the now-playing
    // one (a split view) would take the now-playing application's layout too. Built in one walk
    // over the layouts, so that a prune asks each layout once, however long the list. The index is
    // a dictionary keyed by bundle identifier; each identifier maps to itself.
    Ref<NSMutableDictionary> keptIdentifiers(NSArray* layouts)
    {
        Ref<NSMutableDictionary> kept = make<NSMutableDictionary>();
        Ref<Object> playing = sb::nowPlayingApplication();
        Ref<NSString> playingIdentifier = playing ? sb::bundleIdentifier(playing.get()) : nullptr;
        if (!playingIdentifier)
            return kept;
        kept->setObject(playingIdentifier, playingIdentifier.get());
        for (NSUInteger i = 0; layouts && i < layouts->count(); ++i) {
            Ref<NSArray> items = sb::allItems(layouts->objectAtIndex(i));
            if (!items)
                continue;
            bool showsPlaying = false;
            for (const Ref<Object>& item : items->objects()) {
                Ref<NSString> identifier = sb::bundleIdentifier(item.get());
                if (identifier && identifier->isEqualToString(playingIdentifier.get()))
                    showsPlaying = true;
            }
            if (!showsPlaying)
                continue;
            for (const Ref<Object>& item : items->objects()) {
                if (Ref<NSString> identifier = sb::bundleIdentifier(item.get()))
                    kept->setObject(identifier, identifier.get());
            }
        }
        return kept;
    }

    // While the controller prunes the switcher, the applications it keeps, worked out once for
    // the whole walk; null otherwise.
    NSDictionary* pruneKeeps = nullptr;

    void openRecentApplication(id controller)
    {
        Ref<Object> frontMost = sb::frontMostApplication();
        Ref<NSString> frontMostIdentifier = frontMost ? sb::bundleIdentifier(frontMost.get()) : nullptr;
        performSelector(controller, NIM_SEL("logBundles"));
        NSArray* layouts = appLayouts.get();
        // The most recent application that is not the one in front, wherever the front one's own
        // layouts stand in the list (a split view may head a second one); none, nothing.
        for (NSUInteger i = 0; layouts && i < layouts->count(); ++i) {
            Ref<NSString> identifier = bundleIDOfLayout(controller, layouts->objectAtIndex(i));
            if (identifier && !sameString(identifier.get(), frontMostIdentifier.get())) {
                sb::launchApplication(identifier.get());
                return;
            }
        }
    }

    // The close button: the person asked to close the application in front, so its layouts are
    // deleted through the controller's own deletion, which keeps the cache and the router in step.
    void releaseFrontMostApplication(id controller)
    {
        Ref<Object> frontMost = sb::frontMostApplication();
        Ref<NSString> identifier = frontMost ? sb::bundleIdentifier(frontMost.get()) : nullptr;
        if (identifier)
            sb::deleteAppLayoutsMatchingBundleIdentifier(controller, identifier.get());
    }

}

void viewDidLoad(id self, SEL cmd)
{
    if (previousViewDidLoad)
        previousViewDidLoad(self, cmd);
    mainAppSwitcherVC = self;
    performSelector(self, NIM_SEL("addSBMainSwitcherObserers"));
    // The walk is over the list as it is now; the deletions it makes do not change it.
    Ref<NSArray> layouts = NSArray::arrayWithArray(objectCast<NSArray>(performSelector(self, NIM_SEL("getApps")).get()));
    Ref<NSMutableDictionary> keeps = keptIdentifiers(layouts.get());
    pruneKeeps = keeps.get();
    for (NSUInteger i = 0; layouts && i < layouts->count(); ++i)
        performSelector(self, NIM_SEL("removeAppLayout:"), layouts->objectAtIndex(i));
    pruneKeeps = nullptr;
}

void viewDidAppear(id self, SEL cmd, bool animated)
{
    if (previousViewDidAppear)
        previousViewDidAppear(self, cmd, animated);
    performSelector(self, NIM_SEL("logBundles"));
}

void deleteAppLayoutsMatchingBundleIdentifier(id self, SEL cmd, Object* bundleIdentifier)
{
    if (previousDeleteAppLayouts)
        previousDeleteAppLayouts(self, cmd, bundleIdentifier);
    NSMutableDictionary* cache = recordCache();
    auto* identifier = objectCast<NSString>(bundleIdentifier);
    if (identifier)
        cache->removeObjectForKey(identifier);
    if (sbfTouchPassThroughTransitionView) {
        Ref<Object> frontMost = sb::frontMostApplication();
        // The refresh uses only module-level state, so when SpringBoard's last subview is not a
        // pass-through view (the only class that answers it), the overlay's host takes it.
        Ref<Object> target = sbfTouchPassThroughTransitionView.get();
        if (!sb::isTouchPassThroughView(target.get()))
            target = msgSend<Ref<Object>>(router.get(), NIM_SEL("superview"));
        msgSend<void>(target, NIM_SEL("updateRouterWithFrontMostApplications:"), frontMost.get());
    }
    RLog(NS("%@ removed from dictionary"), bundleIdentifier);
}

void addSBMainSwitcherObserers(id self, SEL)
{
    observeNotifications(self, NIM_SEL("performSBMainSwitcherViewControllerNotification:"),
        { NS("UpdateAppLayouts"), NS("ReleaseFrontMostApplication"), NS("OpenRecentApplication") });
}

void performSBMainSwitcherViewControllerNotification(id self, SEL, Object* notificationObject)
{
    if (!nimbrelViewIsInitialized)
        return;
    NSString* name = notificationName(notificationObject);
    if (!name)
        return;
    if (name->isEqualToString(NS("UpdateAppLayouts")))
        performSelector(self, NIM_SEL("logBundles"));
    else if (name->isEqualToString(NS("ReleaseFrontMostApplication")))
        releaseFrontMostApplication(self);
    else if (name->isEqualToString(NS("OpenRecentApplication")))
        openRecentApplication(self);
}

Ref<Object> getApps(id self, SEL)
{
    Ref<NSArray> layouts = sb::recentAppLayouts(self);
    return layouts ? layouts : NSArray::array();
}

void logBundles(id self, SEL)
{
    Ref<NSArray> layouts = objectCast<NSArray>(performSelector(self, NIM_SEL("getApps")).get());
    appLayouts = layouts;
    int counter = 1;
    for (NSUInteger i = 0; layouts && i < layouts->count(); ++i) {
        Ref<NSString> identifier = bundleIDOfLayout(self, layouts->objectAtIndex(i));
        if (!identifier)
            continue;
        RLog(NS("%d) %@"), counter, identifier.get());
        ++counter;
    }
}

void removeAppLayout(id self, SEL, Object* layout)
{
    if (!layout)
        return;
    Ref<NSString> identifier = bundleIDOfLayout(self, layout);
    if (!identifier)
        return;
    // Outside a prune, the index of the list as it is now.
    Ref<NSMutableDictionary> own;
    NSDictionary* keeps = pruneKeeps;
    if (!keeps) {
        own = keptIdentifiers(objectCast<NSArray>(performSelector(self, NIM_SEL("getApps")).get()));
        keeps = own.get();
    }
    if (keeps->objectForKey(identifier.get()))
        return;
    sb::deleteAppLayoutsMatchingBundleIdentifier(self, identifier.get());
}

Ref<Object> getBundleIDFromAppLayout(id, SEL, Object* layout) { return sb::bundleIdentifierOfLayout(layout); }

}
