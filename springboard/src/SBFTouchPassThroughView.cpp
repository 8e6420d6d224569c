/*
 * Registers a plain subclass of UIView and creates instances that have their frame set before they
 * are returned.
 */
#include <springboard/SBFTouchPassThroughView.h>

Class SBFTouchPassThroughView::staticClass()
{
    static Class cls = rt::ClassBuilder<SBFTouchPassThroughView>("SBFTouchPassThroughView", UIView::staticClass()).build();
    return cls;
}

Ref<SBFTouchPassThroughView> SBFTouchPassThroughView::create(CGRect frame)
{
    Ref<SBFTouchPassThroughView> view = make<SBFTouchPassThroughView>();
    view->initWithFrame(frame);
    return view;
}
