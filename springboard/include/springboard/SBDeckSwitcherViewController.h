#pragma once

// SBDeckSwitcherViewController is SpringBoard's deck switcher. Its view (the screen's size,
// showing nothing of its own) holds an SBFTouchPassThroughView of the screen's size, and that
// holds the deck's content view, where the front application's screen is carried while a
// switcher swipe is under way: the screen shrinks into a card and follows the finger upwards.
// Where the finger lifts decides the end: after a short rise the card springs back to fill
// the screen and returns to the display; after a real rise the card settles among the cards of
// the other recent applications (the deck), where a tap on a card brings that application to
// the front and a tap beside the cards goes home; a rise past most of the screen goes home.
//
// The card moves only with the updates the deck is given. Something else in SpringBoard may
// keep a swipe's updates to itself (an extension's own switcher); a swipe that ends without a
// single update here has moved nothing, so its end gives the card back as it is and shows no
// deck, whatever the distance between the begin and the end.
//
// The gesture manager drives it by selector (handleSwitcherGestureBegan: and so on) with the
// gesture; the pass-through view is in place before the deck's view enters the window.

#include <springboard/SBDeckSwitcherContentView.h>
#include <springboard/SBMainDisplayView.h>
#include <uikit/UIViewController.h>

#include <cstdint>
#include <string>
#include <vector>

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

    // Whether the deck of recent applications stands on screen (also answered to isDeckShown
    // through the run time, for what draws the pass-through view), and the bundle identifiers of
    // its cards from the back to the front (the front one is the application that was in front).
    bool isDeckShown() const { return !m_deck.empty(); }
    std::vector<std::string> deckBundleIdentifiers() const;
    // A tap at a point of the screen while the deck is shown: the front-most card under it
    // launches its application, a tap beside the cards goes home. Answers whether the deck
    // took the tap (false while no deck is shown).
    bool tapAt(CGPoint);
    // SpringBoard's front changed by other means than the deck's taps (a launch, the home
    // screen, a deletion): the deck goes without launching anything, and a carried card whose application is no longer in front is let go
    // at once rather than finishing its trip over the new front. Only a card shrinking away to the home screen keeps going, while the home
    // screen is what is in front.
    void frontChanged();

    // The screen being carried, or null.
    SBAppScreenView* card() const { return m_card.get(); }
    // How far the swipe has carried the card, 0 (full screen) to 1 (smallest card).
    double progress() const { return m_progress; }

    // The card's smallest scale, and how far up the finger goes for it, in screen heights.
    static constexpr double smallestCardScale = 0.62;
    static constexpr double fullTravel = 0.45;
    static constexpr double cardCornerRadius = 40;
    // Rises, in screen heights, from which a release leaves the deck on screen and goes home.
    static constexpr double deckRise = 0.12;
    static constexpr double homeRise = 0.6;
    // How many recent applications the deck shows, and how far apart their cards stand, in
    // card widths.
    static constexpr std::size_t deckCapacity = 3;
    static constexpr double deckStep = 0.55;
    // The least width, in points, of the strip every older card shows, and the margins the
    // cards keep from the screen's edges when they spread to give each such a strip.
    static constexpr double deckStrip = 44;
    static constexpr double deckMargin = 8;

private:
    void follow(CGPoint location);
    static bool locationOf(Object* gesture, CGPoint&);
    void springBack();
    void goHome();
    // The completion of an animation that ends the carried card's trip: unless a newer swipe
    // has picked the card up again, the card goes back to the display, whole and opaque.
    UIViewAnimationCompletion givingBackCard();
    // The carried card goes back to the display now, whole and opaque; any animation of its
    // trip that is still running finds it given back.
    void giveBackCardNow();
    bool carriesFrontMostApplication() const;
    void showDeck();
    void closeDeck();

    struct DeckCard {
        Ref<SBAppScreenView> screen;
        std::string bundleIdentifier;
        CGRect frame;
    };

    Ref<SBFTouchPassThroughView> m_passThrough;
    Ref<SBDeckSwitcherContentView> m_content;
    SBMainDisplayView* m_display { nullptr };
    Ref<SBAppScreenView> m_card;
    CGPoint m_start;
    double m_rise { 0 };
    // The deck's cards, back to front; the carried card is the last.
    std::vector<DeckCard> m_deck;
    Ref<UIView> m_deckBackdrop;
    double m_progress { 0 };
    std::uint64_t m_swipe { 0 };
    // Whether the swipe under way has had an update here; its end moves the card only then.
    bool m_followed { false };
    // The carried card is shrinking away to the home screen.
    bool m_goingHome { false };
};
