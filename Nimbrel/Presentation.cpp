// Presentation: the host shows the overlay when a swipe begins and hides it when the swipe is
// abandoned or ends, with one animation each way (a spring, or a fade with reduce motion: see
// PresentationMotion.h), and keeps the two flags that tell the gesture bridge and the router
// where the presentation stands.

#include "Hooks.h"
#include "ModuleState.h"
#include "Notifications.h"
#include "PresentationMotion.h"
#include "RemoteLog.h"
#include "SpringBoard.h"

#include <foundation/Foundation.h>
#include <uikit/UIKit.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>
#include <UI/Router/RouterView.h>

namespace nimbrel::host {

namespace {

    constexpr long long portrait = 1;

    // Every show and every hide takes the next number; an animation's completion acts only while
    // its number is still the latest. A swipe can begin again before the last hide has finished,
    // or be handed back before its show has finished, and a completion left over from such a
    // presentation must not touch the flags or the card of the one that followed it.
    unsigned long long latestPresentation = 0;

}

void addSBSwitcherObserers(id self, SEL)
{
    observeNotifications(
        self, NIM_SEL("performSBSwitcherAppSuggestionsContentViewNotification:"), { NS("ShowNimbrelView"), NS("HideNimbrelView") });
}

void performSBSwitcherAppSuggestionsContentViewNotification(id self, SEL, Object* notificationObject)
{
    if (!nimbrelViewIsInitialized)
        return;
    NSString* name = notificationName(notificationObject);
    if (!name)
        return;
    if (name->isEqualToString(NS("ShowNimbrelView")))
        performSelector(self, NIM_SEL("showNimbrelView"));
    if (name->isEqualToString(NS("HideNimbrelView")))
        performSelector(self, NIM_SEL("HideNimbrelView"));
}

void showNimbrelView(id self, SEL)
{
    Ref<Object> frontMost = sb::frontMostApplication();
    Ref<Object> record = msgSend<Ref<Object>>(self, NIM_SEL("getPackedLayoutStructForApplication:"), frontMost.get());
    RLog(NS("New layoutStruct! %@"), record.get());
    msgSend<void>(self, NIM_SEL("updateRouterWithFrontMostApplications:"), frontMost.get());
    unsigned long long presentation = ++latestPresentation;
    handleRouterGestures = false;
    // Not presented until this show completes: until then a fast update is handed back to
    // SpringBoard even when an earlier presentation had completed.
    routerViewIsPresented = false;
    // The card stays transparent until the finger brings it a record, and nothing selected or
    // highlighted in an earlier swipe is carried into this one.
    container->updateWithLayoutStruct(nullptr);
    router->clearSelectionAndHighlights();

    if (sb::activeInterfaceOrientation(mainAppSwitcherVC.get()) != portrait)
        return;
    if (!msgSend<Ref<Object>>(self, NIM_SEL("window")))
        return;

    router->setTransform(CGAffineTransformMakeScale(0, 0));
    animateOverlayTransition(
        OverlayTransition::Show, router.get(),
        [] {
            router->setTransform(CGAffineTransformMakeScale(1, 1));
            router->setAlpha(1);
            nimbrelBackgroundBlurView->setAlpha(0.7);
        },
        [presentation](bool) {
            if (presentation != latestPresentation)
                return;
            handleRouterGestures = true;
            routerViewIsPresented = true;
        });
}

void HideNimbrelView(id, SEL)
{
    unsigned long long presentation = ++latestPresentation;
    animateOverlayTransition(
        OverlayTransition::Hide, router.get(),
        [] {
            router->setTransform(CGAffineTransformMakeScale(0, 0));
            router->setAlpha(0);
            container->setAlpha(0);
            nimbrelBackgroundBlurView->setAlpha(0);
        },
        [presentation](bool) {
            if (presentation != latestPresentation)
                return;
            container->updateWithLayoutStruct(nullptr);
            handleRouterGestures = false;
            routerViewIsPresented = false;
        });
}

}
