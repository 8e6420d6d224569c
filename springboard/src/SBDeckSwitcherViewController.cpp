#include <quartz/CALayer.h>
#include <springboard/SBDeckSwitcherViewController.h>
#include <uikit/UIScreen.h>

#include <algorithm>

Class SBDeckSwitcherViewController::staticClass()
{
    static Class cls = rt::ClassBuilder<SBDeckSwitcherViewController>("SBDeckSwitcherViewController", UIViewController::staticClass())
                           .method<&SBDeckSwitcherViewController::loadView>("loadView")
                           .method<&SBDeckSwitcherViewController::handleSwitcherGestureBegan>("handleSwitcherGestureBegan:")
                           .method<&SBDeckSwitcherViewController::handleSwitcherGestureChanged>("handleSwitcherGestureChanged:")
                           .method<&SBDeckSwitcherViewController::handleSwitcherGestureEnded>("handleSwitcherGestureEnded:")
                           .build();
    return cls;
}

void SBDeckSwitcherViewController::loadView()
{
    CGRect screen = UIScreen::mainScreen()->bounds();
    Ref<UIView> root = make<UIView>();
    root->initWithFrame(screen);
    m_passThrough = SBFTouchPassThroughView::create(screen);
    m_content = SBDeckSwitcherContentView::create(screen);
    m_passThrough->addSubview(m_content.get());
    root->addSubview(m_passThrough.get());
    setView(root.get());
}

bool SBDeckSwitcherViewController::locationOf(Object* gesture, CGPoint& location)
{
    Ref<Object> event = msgSend<Ref<Object>>(gesture, NIM_SEL("gestureEvent"));
    if (!event)
        return false;
    location = msgSend<CGPoint>(event, NIM_SEL("locationInContainerView"));
    return true;
}

void SBDeckSwitcherViewController::handleSwitcherGestureBegan(Object* gesture)
{
    CGPoint location;
    if (!locationOf(gesture, location) || !m_display || !m_content)
        return;
    ++m_swipe;
    if (!m_card) {
        m_card = m_display->lendFrontMostScreen();
        if (!m_card)
            return;
        m_card->setFrame(m_content->bounds());
        m_card->layer()->setMasksToBounds(true);
        m_content->addSubview(m_card.get());
    }
    // A swipe that starts while the last card is still settling takes that card over.
    m_start = location;
    follow(location);
}

void SBDeckSwitcherViewController::handleSwitcherGestureChanged(Object* gesture)
{
    CGPoint location;
    if (m_card && locationOf(gesture, location))
        follow(location);
}

void SBDeckSwitcherViewController::follow(CGPoint location)
{
    CGRect area = m_content->bounds();
    double rise = std::max(0.0, m_start.y - location.y);
    m_progress = std::min(1.0, rise / (fullTravel * area.size.height));
    double scale = 1 - (1 - smallestCardScale) * m_progress;
    UIView::performWithoutAnimation([&] {
        m_card->setTransform(CGAffineTransformMakeScale(scale, scale));
        m_card->setCenter(CGPointMake(CGRectGetMidX(area) + (location.x - m_start.x) * 0.5, CGRectGetMidY(area) - rise * 0.4));
        m_card->layer()->setCornerRadius(cardCornerRadius * m_progress);
    });
}

void SBDeckSwitcherViewController::handleSwitcherGestureEnded(Object*)
{
    if (!m_card)
        return;
    CGRect area = m_content->bounds();
    Ref<SBAppScreenView> card = m_card;
    WeakRef<SBDeckSwitcherViewController> weakSelf = this;
    std::uint64_t swipe = m_swipe;
    m_progress = 0;
    UIView::animateWithDuration(
        0.45, 0, 0.82, 0, 0,
        [&] {
            card->setTransform(CGAffineTransformIdentity);
            card->setCenter(CGPointMake(CGRectGetMidX(area), CGRectGetMidY(area)));
            card->layer()->setCornerRadius(0);
        },
        [weakSelf, card, swipe](bool) {
            Ref<SBDeckSwitcherViewController> self = weakSelf.strong();
            // A new swipe has picked the card up again; it is that swipe's to give back.
            if (!self || self->m_swipe != swipe || self->m_card.get() != card.get())
                return;
            self->m_card = nullptr;
            card->layer()->setMasksToBounds(false);
            if (self->m_display)
                self->m_display->giveBack(card.get());
        });
}
