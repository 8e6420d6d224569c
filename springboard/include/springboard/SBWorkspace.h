#pragma once

// SBWorkspace is what SpringBoard is showing and what it remembers: the installed
// applications, the app switcher's recent layouts and the application in front (none: the
// home screen). Launches, returns home and deletions of layouts go through it, so that the
// switcher's rules and the screen stay in step; the screen listens for its changes.
//
//     SBWorkspace* workspace = SBWorkspace::shared();
//     workspace->launchApplication(NS("com.example.mail")); // in front, its layout at the head
//     workspace->deleteLayoutsOfApplication(NS("com.example.mail")); // gone; home screen in front
//
// The operations that SpringBoard's classes expose by selector (the application object's
// launch, the main switcher controller's deletion) call into here and report themselves to
// the host; these functions report nothing.

#include <foundation/NSString.h>
#include <springboard/SBAppSwitcherModel.h>
#include <springboard/SBApplication.h>
#include <springboard/SBApplicationController.h>

#include <functional>
#include <vector>

class SBWorkspace : public NSObject {
public:
    static Class staticClass();

    SBWorkspace();

    static SBWorkspace* shared();

    SBApplicationController* applications() const { return m_applications.get(); }
    SBAppSwitcherModel* switcher() const { return m_switcher.get(); }

    // Null on the home screen.
    SBApplication* frontMostApplication() const { return m_frontMost.get(); }

    // An installed application comes to the front and its layout moves to the head of the
    // switcher (a new one-item layout when it has none). Launched behind (suspended), only its
    // layout moves; the front stays. An unknown or null identifier launches nothing and
    // answers false.
    bool launchApplication(NSString* bundleIdentifier, bool behindFront = false);
    // Sets the application in front without touching the switcher (SpringBoard's state at
    // start). Null or unknown: the home screen.
    void setFrontMostApplication(NSString* bundleIdentifier);
    void goHome();
    // Every layout that shows the application leaves the switcher; if it is in front, it is
    // closed and the home screen comes to the front. Answers how many layouts went.
    NSUInteger deleteLayoutsOfApplication(NSString* bundleIdentifier);

    // Called after every change of the application in front or of the switcher's list.
    using ChangeHandler = std::function<void()>;
    void addChangeHandler(ChangeHandler);

    // Forgets applications, layouts, the application in front and the change handlers.
    void reset();

private:
    void changed();

    Ref<SBApplicationController> m_applications;
    Ref<SBAppSwitcherModel> m_switcher;
    Ref<SBApplication> m_frontMost;
    std::vector<ChangeHandler> m_changeHandlers;
};
