#pragma once

// How the overlay moves when it is shown or hidden. The presentation says where each view ends
// (the animation block) and what follows (the completion); this decides how it gets there, by
// the platform's reduce-motion setting, read at every call:
//
// - off: the switcher's spring, 0.7 s after a 0.2 s delay, damping 0.6, so the router springs
//   out of a point and back into it;
// - on: a plain fade of 0.2 s with the ease-in-out curve and no delay, and the scaled view
//   (the router) is kept at its natural size throughout: a transform the block gives it is
//   taken back at once, so nothing on screen grows or shrinks.
//
//     animateOverlayTransition(OverlayTransition::Show, router.get(), [] { ... }, [](bool) { ... });
//
// Either way the block's values are the views' model values as soon as the call returns, and
// the completion runs once, when the animation has ended, with the platform's finished flag.

#include <uikit/UIView.h>

namespace nimbrel::host {

enum class OverlayTransition {
    Show,
    Hide,
};

void animateOverlayTransition(OverlayTransition, UIView* scaledView, UIViewAnimations, UIViewAnimationCompletion);

}
