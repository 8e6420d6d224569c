#pragma once

// SBDeckSwitcherViewController is SpringBoard's deck switcher. Its view (the screen's size,
// showing nothing of its own) holds an SBFTouchPassThroughView of the screen's size, and that
// holds the deck's content view, where the front application's screen is carried while a
// switcher swipe is under way: the screen shrinks into a card and follows the finger upwards,
// and when the finger lifts it springs back to fill the screen and returns to the display.
//
// The gesture manager drives it by selector (handleSwitcherGestureBegan: and so on) with the
// gesture; the pass-through view is in place before the deck's view enters the window.

#include <springboard/SBDeckSwitcherContentView.h>
#include <springboard/SBMainDisplayView.h>
#include <uikit/UIViewController.h>

#include <cstdint>

class SBDeckSwitcherViewController : public UIViewController {
public:
    static Class staticClass();

    SBDeckSwitcherViewController() = default;

    void loadView();

    SBFTouchPassThroughView* passThroughView() const { return m_passThrough.get(); }
    SBDeckSwitcherContentView* contentView() const { return m_content.get(); }
    // The display it borrows the front screen from; not retained (SpringBoard owns both).
    void setMainDisplay(SBMainDisplayView* display) { m_display = display; }

    void handleSwitcherGestureBegan(Object* gesture);
    void handleSwitcherGestureChanged(Object* gesture);
    void handleSwitcherGestureEnded(Object* gesture);

    // The screen being carried, or null.
    SBAppScreenView* card() const { return m_card.get(); }
    // How far the swipe has carried the card, 0 (full screen) to 1 (smallest card).
    double progress() const { return m_progress; }

    // The card's smallest scale, and how far up the finger goes for it, in screen heights.
    static constexpr double smallestCardScale = 0.62;
    static constexpr double fullTravel = 0.45;
    static constexpr double cardCornerRadius = 40;

private:
    void follow(CGPoint location);
    static bool locationOf(Object* gesture, CGPoint&);

    Ref<SBFTouchPassThroughView> m_passThrough;
    Ref<SBDeckSwitcherContentView> m_content;
    SBMainDisplayView* m_display { nullptr };
    Ref<SBAppScreenView> m_card;
    CGPoint m_start;
    double m_progress { 0 };
    std::uint64_t m_swipe { 0 };
};
