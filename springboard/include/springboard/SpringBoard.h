#pragma once

// SpringBoard is SpringBoard's application object: the process's shared UIApplication. It
// owns the window and SpringBoard's parts (the display, the main switcher controller with its
// deck switcher, the gesture manager) and answers the application calls that extensions make:
//
//     void launch(NSString* identifier)
//     {
//         Ref<UIApplication> app = msgSend<Ref<UIApplication>>(UIApplication::staticClass(), NIM_SEL("sharedApplication"));
//         Ref<Object> front = msgSend<Ref<Object>>(app, NIM_SEL("_accessibilityFrontMostApplication"));
//         msgSend<bool>(app, NIM_SEL("launchApplicationWithIdentifier:suspended:"), identifier, false);
//     }
//
// SpringBoard::launch (SpringBoardLaunch.h) makes it and starts it up.

#include <springboard/SBFluidSwitcherGestureManager.h>
#include <springboard/SBMainDisplayView.h>
#include <springboard/SBMainSwitcherViewController.h>
#include <springboard/SpringBoardLaunch.h>
#include <uikit/UIApplication.h>
#include <uikit/UIWindow.h>

class SBApplication;

class SpringBoard : public UIApplication {
public:
    static Class staticClass();

    SpringBoard() = default;

    // The running SpringBoard, or null before launch.
    static SpringBoard* current();

    // The application in front (an SBApplication), or null on the home screen.
    Object* _accessibilityFrontMostApplication() const;
    // Every call is reported. An installed application comes to the front (with suspended
    // NO) and its layout moves to the head of the switcher, or a new one-item layout is made;
    // with suspended YES it is launched behind what is in front: its layout moves to the head,
    // the front stays. An unknown or null identifier launches nothing. Answers whether the
    // application was launched.
    bool launchApplicationWithIdentifier(NSString* identifier, bool suspended);

    // A tap at a point of the window on what SpringBoard shows there: a card of the deck
    // switcher while the deck is shown, else an icon of the home screen while nothing covers
    // it (an icon launches its application through launchApplicationWithIdentifier:suspended:).
    // A tap on anything else does nothing.
    void tapAt(CGPoint);

    UIWindow* window() const { return m_window.get(); }
    SBMainDisplayView* mainDisplay() const { return m_display.get(); }
    SBMainSwitcherViewController* mainSwitcherViewController() const { return m_mainSwitcher.get(); }
    SBDeckSwitcherViewController* deckSwitcherViewController() const { return m_mainSwitcher ? m_mainSwitcher->deckSwitcher() : nullptr; }
    SBFluidSwitcherGestureManager* gestureManager() const { return m_gestureManager.get(); }

private:
    friend SpringBoard* springboard::launch(const springboard::SpringBoardConfiguration&);

    Ref<UIWindow> m_window;
    Ref<SBMainDisplayView> m_display;
    Ref<SBMainSwitcherViewController> m_mainSwitcher;
    Ref<SBFluidSwitcherGestureManager> m_gestureManager;
};
