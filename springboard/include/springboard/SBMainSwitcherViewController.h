#pragma once

// SBMainSwitcherViewController is SpringBoard's main switcher controller: it answers for the
// app switcher's recent layouts, deletes an application's layouts, and knows the active
// interface orientation. Its view covers the screen, showing nothing of its own, and holds
// the deck switcher's view once SpringBoard has set the deck up.
//
//     void forgetMail(Object* controller)
//     {
//         Ref<NSArray> layouts = msgSend<Ref<NSArray>>(controller, NIM_SEL("recentAppLayouts"));
//         msgSend<void>(controller, NIM_SEL("_deleteAppLayoutsMatchingBundleIdentifier:"), NS("com.example.mail"));
//     }
//
// viewDidLoad and viewDidAppear: are SpringBoard's own and are sent through the run time,
// so hooks on them apply; so is every deletion that SpringBoard makes on its own.

#include <springboard/SBDeckSwitcherViewController.h>
#include <uikit/UIViewController.h>

class NSArray;
class NSString;

class SBMainSwitcherViewController : public UIViewController {
public:
    static Class staticClass();

    SBMainSwitcherViewController() = default;

    void loadView();
    void viewDidLoad();
    void viewDidAppear(bool animated);

    // Most recent first; null before SpringBoard has any layout.
    Ref<NSArray> recentAppLayouts() const;
    // Every layout that shows the application leaves the switcher; if it is in front it is
    // closed and the home screen comes to the front. SpringBoard's own implementation.
    void _deleteAppLayoutsMatchingBundleIdentifier(Object* bundleIdentifier);
    // 1 is portrait.
    long long sbActiveInterfaceOrientation() const { return m_orientation; }
    void setActiveInterfaceOrientation(long long orientation) { m_orientation = orientation; }

    bool hasAppeared() const { return m_appeared; }
    SBDeckSwitcherViewController* deckSwitcher() const { return m_deck.get(); }
    void setDeckSwitcher(Ref<SBDeckSwitcherViewController> deck) { m_deck = std::move(deck); }

private:
    long long m_orientation { 1 };
    bool m_appeared { false };
    Ref<SBDeckSwitcherViewController> m_deck;
};
