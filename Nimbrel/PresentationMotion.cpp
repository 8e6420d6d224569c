#include "PresentationMotion.h"

#include <quartz/AffineTransform.h>
#include <uikit/UIAccessibility.h>

namespace nimbrel::host {

namespace {

    constexpr double springDuration = 0.7;
    constexpr double springDelay = 0.2;
    constexpr double springDamping = 0.6;
    constexpr double springVelocity = 1.0;
    constexpr UIViewAnimationOptions showOptions = UIViewAnimationOptionCurveEaseIn;
    constexpr UIViewAnimationOptions hideOptions = UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionBeginFromCurrentState;

    // Fades are not motion: with reduce motion the overlay still fades, only faster and without
    // the spring's wait, so the switcher is ready as soon as it can be seen.
    constexpr double fadeDuration = 0.2;
    constexpr UIViewAnimationOptions fadeShowOptions = UIViewAnimationOptionCurveEaseInOut;
    constexpr UIViewAnimationOptions fadeHideOptions = UIViewAnimationOptionCurveEaseInOut | UIViewAnimationOptionBeginFromCurrentState;

}

void animateOverlayTransition(
    OverlayTransition transition, UIView* scaledView, UIViewAnimations animations, UIViewAnimationCompletion completion)
{
    bool showing = transition == OverlayTransition::Show;
    if (!UIAccessibilityIsReduceMotionEnabled()) {
        UIView::animateWithDuration(springDuration, springDelay, springDamping, springVelocity, showing ? showOptions : hideOptions,
            std::move(animations), std::move(completion));
        return;
    }

    UIView::animateWithDuration(fadeDuration, 0, showing ? fadeShowOptions : fadeHideOptions, std::move(animations), std::move(completion));
    // Set outside the animation, the identity is drawn at once: the scale the block animated
    // (from a point on a show, into one on a hide) never reaches the screen, and the fade's
    // completion still comes at its end.
    if (scaledView)
        scaledView->setTransform(CGAffineTransformIdentity);
}

}
