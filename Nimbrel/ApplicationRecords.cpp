// Application records and the record cache: a record of the front-most application is made at
// every show and cached by bundle identifier; the router is given the cached records of the
// other recent applications; the record under the finger reaches the preview card, with a
// haptic tick when one follows none.

#include "Hooks.h"
#include "ModuleState.h"
#include "SpringBoard.h"

#include <foundation/Foundation.h>
#include <uikit/Graphics/UIGraphics.h>
#include <uikit/UIKit.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>
#include <UI/ApplicationLayoutStruct/NimbrelApplicationLayoutStruct.h>
#include <UI/Router/RouterView.h>

#include <iterator>

namespace nimbrel::host {

Ref<Object> getPackedLayoutStructForApplication(id self, SEL, Object* application)
{
    Ref<NSString> bundleIdentifier = sb::bundleIdentifier(application);
    if (!bundleIdentifier)
        return nullptr;
    Ref<NSString> name = sb::displayName(application);
    // While SpringBoard's own deck stands over the application, a picture of the host would be
    // of the deck's cards, not of the application: the new record keeps the picture of the
    // last one (none if there was none).
    Ref<UIImage> snapshot;
    Ref<Object> owner = msgSend<Ref<Object>>(self, NIM_SEL("parentViewController"));
    if (sb::deckCoversFrontMostApplication(owner.get())) {
        auto* previous = objectCast<NimbrelApplicationLayoutStruct>(
            mutableReusableContainersData ? mutableReusableContainersData->objectForKey(bundleIdentifier.get()) : nullptr);
        snapshot = previous ? previous->snapshot() : nullptr;
    } else {
        snapshot = objectCast<UIImage>(performSelector(self, NIM_SEL("screenshot")).get());
    }
    Ref<UIImage> icon = sb::applicationIcon(bundleIdentifier.get());
    Ref<NimbrelApplicationLayoutStruct> record
        = make<NimbrelApplicationLayoutStruct>()->initWithSnapshot(snapshot.get(), icon.get(), name.get(), bundleIdentifier.get());
    recordCache()->setObject(record, bundleIdentifier.get());
    return record;
}

Ref<Object> screenshot(id self, SEL)
{
    // The picture is of the application, not of our overlay: a swipe that begins while the
    // last one's overlay is still fading out would otherwise draw router, card and blur into
    // the new record. They are left out for the drawing and put back as they were.
    UIView* overlay[] = { router.get(), container.get(), nimbrelBackgroundBlurView.get() };
    bool wasHidden[std::size(overlay)] = {};
    for (std::size_t i = 0; i < std::size(overlay); ++i) {
        if (!overlay[i])
            continue;
        wasHidden[i] = overlay[i]->isHidden();
        overlay[i]->setHidden(true);
    }
    UIScreen* screen = UIScreen::mainScreen();
    CGRect bounds = screen->bounds();
    UIGraphicsBeginImageContextWithOptions(bounds.size, false, screen->scale());
    msgSend<bool>(
        self, NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:"), CGRectMake(0, 0, bounds.size.width, bounds.size.height), true);
    Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    for (std::size_t i = 0; i < std::size(overlay); ++i) {
        if (overlay[i])
            overlay[i]->setHidden(wasHidden[i]);
    }
    return image;
}

void updateRouterWithFrontMostApplications(id, SEL, Object* application)
{
    NSArray* layouts = appLayouts.get();
    if (!layouts)
        return;
    Ref<NSString> frontMostIdentifier = sb::bundleIdentifier(application);
    Ref<NSMutableArray> records = NSMutableArray::arrayWithCapacity(layouts->count());
    for (NSUInteger i = 0; i < layouts->count(); ++i) {
        Ref<NSString> identifier = sb::bundleIdentifierOfLayout(layouts->objectAtIndex(i));
        if (!identifier)
            continue;
        if (frontMostIdentifier && identifier->isEqualToString(frontMostIdentifier.get()))
            continue;
        Object* record = mutableReusableContainersData ? mutableReusableContainersData->objectForKey(identifier.get()) : nullptr;
        if (record)
            records->addObject(record);
    }
    router->updateCellsWithNewApplications(records.get(), application != nullptr);
}

void updateLayoutContainerWithStruct(id, SEL, Object* recordObject)
{
    auto* record = objectCast<NimbrelApplicationLayoutStruct>(recordObject);
    NimbrelApplicationLayoutStruct* shown = container->layoutStruct();
    if (shown != record) {
        if (!shown)
            impactFeedbackGenerator->impactOccurred();
        container->updateWithLayoutStruct(record);
    }
    if (!record)
        container->setAlpha(0);
}

}
