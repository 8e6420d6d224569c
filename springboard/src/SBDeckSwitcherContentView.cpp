/*
 * Registers the view class that holds the deck's cards and creates instances of it with their
 * frame already set; touch handling is inherited from the pass-through view.
 */
#include <springboard/SBDeckSwitcherContentView.h>

Class SBDeckSwitcherContentView::staticClass()
{
    static Class cls
        = rt::ClassBuilder<SBDeckSwitcherContentView>("SBDeckSwitcherContentView", SBFTouchPassThroughView::staticClass()).build();
    return cls;
}

Ref<SBDeckSwitcherContentView> SBDeckSwitcherContentView::create(CGRect frame)
{
    Ref<SBDeckSwitcherContentView> view = make<SBDeckSwitcherContentView>();
    view->initWithFrame(frame);
    return view;
}
