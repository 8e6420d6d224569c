#pragma once

// SBAppScreenView is what an application shows while it is in front: a header in the
// application's colour with its name as a large title, and under it a few rows of content (a
// round picture and two lines of text each, drawn as bars), so that snapshots and frames
// look like a phone's; white under the header, or black for an application with a dark
// screen. Each application gets one, made the first time it comes to the front.

#include <springboard/SBApplication.h>
#include <uikit/UIView.h>

class SBAppScreenView : public UIView {
public:
    static Class staticClass();

    SBAppScreenView() = default;

    static Ref<SBAppScreenView> create(CGRect bounds, SBApplication*, double safeAreaTop);

    SBApplication* application() const { return m_application.get(); }

private:
    void build(double safeAreaTop);

    Ref<SBApplication> m_application;
};
