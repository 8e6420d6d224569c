// Overlay construction: the first pass-through view that belongs to the deck switcher and has
// a frame becomes the host, and the overlay (background blur, router, preview card) is built
// in it once, invisible, wired to the router's callback and laid out.
//
// The host is SpringBoard's view, so everything asked of it goes through the runtime; the
// overlay's own views are the extension's and are called directly.

#include "Hooks.h"
#include "ModuleState.h"
#include "SpringBoard.h"

#include <foundation/Foundation.h>
#include <uikit/UIKit.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>
#include <UI/Router/RouterView.h>

namespace nimbrel::host {

Previous<&didMoveToWindow> previousDidMoveToWindow;

namespace {

    // Once a host's subview is recorded, later views are refused at once. Otherwise the view must
    // sit under the deck switcher's controller and have an area: a 0 by 0 frame fails, and the
    // view is tried again at its next window move.
    bool qualifiesAsHost(id view)
    {
        if (sbfTouchPassThroughTransitionView)
            return false;
        Class deck = sb::deckSwitcherViewControllerClass();
        // The UIView category answers this by walking up the responder chain, so a view under no
        // controller gives null and is refused.
        Ref<Object> owner = msgSend<Ref<Object>>(view, NIM_SEL("parentViewController"));
        if (!deck || !owner || !owner->isKindOfClass(deck))
            return false;
        CGRect frame = msgSend<CGRect>(view, NIM_SEL("frame"));
        return frame.size.width > 0 && frame.size.height > 0;
    }

    template<typename Anchor> Ref<Anchor> hostAnchor(id host, SEL selector) { return msgSend<Ref<Anchor>>(host, selector); }

}

// Runs at every window change, the move out of a window included, so setupSubviews is called
// repeatedly and relies on its guards to build only once.
void didMoveToWindow(id self, SEL cmd)
{
    performSelector(self, NIM_SEL("setupSubviews"));
    if (previousDidMoveToWindow)
        previousDidMoveToWindow(self, cmd);
}

void setupSubviews(id self, SEL)
{
    if (!qualifiesAsHost(self))
        return;
    Ref<NSArray> subviews = msgSend<Ref<NSArray>>(self, NIM_SEL("subviews"));
    sbfTouchPassThroughTransitionView = objectCast<UIView>(subviews ? subviews->lastObject() : nullptr);
    if (nimbrelViewIsInitialized)
        return;

    performSelector(self, NIM_SEL("addSBSwitcherObserers"));

    impactFeedbackGenerator = make<UIImpactFeedbackGenerator>()->initWithStyle(UIImpactFeedbackStyleMedium);
    impactFeedbackGenerator->prepare();

    nimbrelBackgroundBlurView = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent));
    router = make<RouterView>()->initWithBlurEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleSystemUltraThinMaterial).get(), nullptr);
    container = make<NimbrelApplicationLayoutContainer>()->init();

    // The callback must not keep the host alive: it holds it weakly and does nothing once the
    // host is gone.
    WeakRef<Object> weakHost = self;
    router->setLayoutUpdateBlock([weakHost](NimbrelApplicationLayoutStruct* record) {
        if (Ref<Object> host = weakHost.strong())
            msgSend<void>(host, NIM_SEL("updateLayoutContainerWithStruct:"), static_cast<Object*>(record));
    });

    msgSend<void>(self, NIM_SEL("addSubview:"), static_cast<UIView*>(nimbrelBackgroundBlurView.get()));
    msgSend<void>(self, NIM_SEL("addSubview:"), static_cast<UIView*>(router.get()));
    msgSend<void>(self, NIM_SEL("addSubview:"), static_cast<UIView*>(container.get()));

    performSelector(self, NIM_SEL("configureUI"));
    nimbrelViewIsInitialized = true;
}

void configureUI(id self, SEL)
{
    router->setAlpha(0);
    nimbrelBackgroundBlurView->setAlpha(0);
    container->updateWithLayoutStruct(nullptr);
    router->updateCellsWithNewApplications(NSArray::array().get(), false);
    performSelector(self, NIM_SEL("setupConstraints"));
}

void setupConstraints(id self, SEL)
{
    // Otherwise each view's autoresizing mask would become constraints of its own and conflict
    // with those activated below.
    router->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    nimbrelBackgroundBlurView->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto top = hostAnchor<NSLayoutYAxisAnchor>(self, NIM_SEL("topAnchor"));
    auto bottom = hostAnchor<NSLayoutYAxisAnchor>(self, NIM_SEL("bottomAnchor"));
    auto leading = hostAnchor<NSLayoutXAxisAnchor>(self, NIM_SEL("leadingAnchor"));
    auto trailing = hostAnchor<NSLayoutXAxisAnchor>(self, NIM_SEL("trailingAnchor"));
    auto centerX = hostAnchor<NSLayoutXAxisAnchor>(self, NIM_SEL("centerXAnchor"));
    Ref<UILayoutGuide> safeArea = msgSend<Ref<UILayoutGuide>>(self, NIM_SEL("safeAreaLayoutGuide"));
    // One missing anchor leaves the whole set out, as the list below uses them unchecked.
    if (!top || !bottom || !leading || !trailing || !centerX || !safeArea)
        return;

    UIVisualEffectView* blur = nimbrelBackgroundBlurView.get();
    // Y grows downwards, so the router's bottom lies 90 points below the host's. In a host 390 by
    // 844 whose safe area starts at 47, the router spans 634 to 934, with 210 points inside the
    // host, and the card runs from 63 to 602 and is 358 wide. The blur ignores the safe area and
    // fills the host.
    NSLayoutConstraint::activateConstraints(
        NSArray::arrayWithObjects({
                                      router->bottomAnchor()->constraintEqualToAnchor(bottom.get(), 90).get(),
                                      router->centerXAnchor()->constraintEqualToAnchor(centerX.get()).get(),
                                      router->widthAnchor()->constraintEqualToConstant(300).get(),
                                      router->heightAnchor()->constraintEqualToConstant(300).get(),
                                      container->bottomAnchor()->constraintEqualToAnchor(router->topAnchor(), -32).get(),
                                      container->leadingAnchor()->constraintEqualToAnchor(leading.get(), 16).get(),
                                      container->topAnchor()->constraintEqualToAnchor(safeArea->topAnchor(), 16).get(),
                                      container->trailingAnchor()->constraintEqualToAnchor(trailing.get(), -16).get(),
                                      blur->topAnchor()->constraintEqualToAnchor(top.get()).get(),
                                      blur->leadingAnchor()->constraintEqualToAnchor(leading.get()).get(),
                                      blur->trailingAnchor()->constraintEqualToAnchor(trailing.get()).get(),
                                      blur->bottomAnchor()->constraintEqualToAnchor(bottom.get()).get(),
                                  })
            .get());
}

}
