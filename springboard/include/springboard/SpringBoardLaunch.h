#pragma once

// Starting SpringBoard, in the order the phone does it:
//   1. the screen and the preference settings (and SpringBoard's state: the installed
//      applications, the switcher's layouts, the front and now-playing applications);
//   2. the substrate loader, which loads the extensions;
//   3. the window with the home screen; the main switcher controller's view loads
//      (viewDidLoad) and appears (viewDidAppear:), both sent through the run time;
//   4. the deck switcher is set up, and its pass-through view, already holding the deck's
//      content view, enters the window with the screen's frame (didMoveToWindow).
//
//     substrate::LoaderOptions options;
//     springboard::SpringBoardConfiguration config;
//     config.applications.push_back({ "com.example.mail", "Mail", nullptr });
//     config.loadExtensions = [&] { substrate::loadDynamicLibraries(options); };
//     SpringBoard* springBoard = springboard::launch(config);
//
// Launch once per process: SpringBoard's state is the process's.

#include <quartz/CGColor.h>
#include <quartz/Geometry.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class SpringBoard;

namespace springboard {

struct SpringBoardConfiguration {
    CGSize screenSize { 390, 844 };
    double scale { 3 };
    double safeAreaTop { 47 };
    double safeAreaBottom { 34 };
    long long orientation { 1 };

    struct Application {
        std::string bundleIdentifier;
        std::string name;
        // Null: the colour derived from the bundle identifier.
        Ref<CGColor> color;
        // A dark screen in both appearances; otherwise a white one.
        bool dark { false };
    };
    std::vector<Application> applications;
    // Most recent first; each layout the bundle identifiers of its display items. Empty: the
    // switcher has no layouts yet.
    std::vector<std::vector<std::string>> switcher;
    std::optional<std::string> frontMost;
    std::optional<std::string> nowPlaying;

    // Step 1, after the screen: set up the preferences (the root, the stored suites).
    std::function<void()> configurePreferences;
    // Step 2: load the extensions.
    std::function<void()> loadExtensions;
};

// Makes SpringBoard the shared application and starts it up; answers it.
SpringBoard* launch(const SpringBoardConfiguration&);

}
