#pragma once

// SBFTouchPassThroughView is a view that lets touches through to what lies under it, where it
// shows nothing itself. The deck switcher keeps one of the screen's size, in which the
// application's screen sits during a switcher swipe; extensions host their own views in it.
//
// It leaves didMoveToWindow to UIView, as on the phone: a hook on it here takes the path of an
// inherited method.

#include <uikit/UIView.h>

class SBFTouchPassThroughView : public UIView {
public:
    static Class staticClass();

    SBFTouchPassThroughView() = default;

    static Ref<SBFTouchPassThroughView> create(CGRect frame);
};
