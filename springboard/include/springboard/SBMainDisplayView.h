#pragma once

// SBMainDisplayView is what the screen shows under the switchers: the home screen, and over it
// the screen of the application in front, if any, and system search while it is revealed. It
// follows the workspace: every launch, return home or deletion shows the new front.
//
// During a switcher swipe the deck switcher borrows the front application's screen (lend),
// carries it in its own view, and gives it back when the swipe has settled (giveBack); while
// it is lent, the display does not show a second copy of it, nor the home screen's status bar
// beside the card's own.

#include <springboard/SBAppScreenView.h>
#include <springboard/SBHomeScreenView.h>

#include <map>
#include <string>

class SBMainDisplayView : public UIView {
public:
    static Class staticClass();

    SBMainDisplayView() = default;

    static Ref<SBMainDisplayView> create(CGRect bounds, double safeAreaTop);

    SBHomeScreenView* homeScreen() const { return m_homeScreen.get(); }
    // The application screen shown now (not one that is lent), or null.
    SBAppScreenView* shownScreen() const { return m_shown.get(); }
    // The screen of the application, made on first use; null for null.
    SBAppScreenView* screenFor(SBApplication*);

    // Shows what the workspace has in front.
    void update();

    // Takes the front application's screen out of the display for the deck switcher; null
    // when the home screen is in front.
    Ref<SBAppScreenView> lendFrontMostScreen();
    // The deck switcher is done with the screen: it comes back if its application is still in
    // front, and is let go otherwise.
    void giveBack(SBAppScreenView*);
    SBAppScreenView* lentScreen() const { return m_lent.get(); }

    void setSearchVisible(bool);
    bool isSearchVisible() const { return m_search != nullptr; }

private:
    void show(SBAppScreenView*);

    double m_safeAreaTop { 0 };
    Ref<SBHomeScreenView> m_homeScreen;
    Ref<SBAppScreenView> m_shown;
    Ref<SBAppScreenView> m_lent;
    Ref<UIView> m_search;
    // The last screen shown in front, prepared for a swipe over it.
    WeakRef<SBAppScreenView> m_prepared;
    std::map<std::string, Ref<SBAppScreenView>> m_screens;
};
