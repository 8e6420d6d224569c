#pragma once

// SBDeckSwitcherContentView is the deck switcher's own content: the view, inside the deck's
// pass-through view, where the front-most application's screen sits while a switcher swipe
// carries it. It is a pass-through view itself, so what lies under it stays reachable.

#include <springboard/SBFTouchPassThroughView.h>

class SBDeckSwitcherContentView : public SBFTouchPassThroughView {
public:
    static Class staticClass();

    SBDeckSwitcherContentView() = default;

    static Ref<SBDeckSwitcherContentView> create(CGRect frame);
};
