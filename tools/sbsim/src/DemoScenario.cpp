#include "DemoScenario.h"

#include "DemoApplications.h"

#include <string>

namespace sbsim {

namespace {

    // Positions are window points on a 390 by 844 screen: the router's centre stands at
    // (195, 784), its cells 150 points from it and its buttons 75 points from it. With five
    // records the rightmost cell (the most recent application) is at (340, 745) and the next
    // at (301, 678); the previous-application button is at (130, 746.5). A swipe
    // begins at the bottom edge; ending there touches nothing. A swipe shows fully 0.9 seconds
    // after it begins (a 0.2-second delay and a 0.7-second spring), and hides as long after a
    // fast update hands it back; the card cross-fades in 0.4 seconds. Each frame is taken once
    // what it shows has settled. The fast swipe's release leaves SpringBoard's deck on screen,
    // and a tap on its front card (the middle of the screen) returns to Maps.
    //
    // No remote-log receiver is named: the simulator picks a free loopback address, so that
    // demos side by side never meet on one.
    //
    // The applications come from the demo's one list of them (DemoApplications.h).
    constexpr std::string_view scenarioAfterApplications = R"json(,
  "switcher": [["com.example.mail"], ["com.example.notes"], ["com.example.music"], ["com.example.maps"]],
  "frontMost": null,
  "nowPlaying": "com.example.music",
  "steps": [
    {"launch": "com.example.music"},
    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 0.1},
    {"swipe": "end", "x": 195, "y": 840},
    {"advance": 1},
    {"home": true},
    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 1},
    {"frame": "01-pruned.png"},
    {"swipe": "end", "x": 195, "y": 840},
    {"advance": 1},

    {"launch": "com.example.mail"},
    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 0.1},
    {"swipe": "end", "x": 195, "y": 840},
    {"advance": 1},
    {"launch": "com.example.notes"},
    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 0.1},
    {"swipe": "end", "x": 195, "y": 840},
    {"advance": 1},
    {"launch": "com.example.photos"},
    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 0.1},
    {"swipe": "end", "x": 195, "y": 840},
    {"advance": 1},
    {"launch": "com.example.maps"},
    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 0.1},
    {"swipe": "end", "x": 195, "y": 840},
    {"advance": 1},
    {"home": true},

    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 1},
    {"frame": "02-router-open.png"},
    {"swipe": "update", "x": 338, "y": 744},
    {"advance": 0.4},
    {"frame": "03-over-maps.png"},
    {"swipe": "update", "x": 302, "y": 679},
    {"advance": 0.5},
    {"frame": "04-over-photos.png"},
    {"swipe": "end", "x": 302, "y": 679},
    {"advance": 1},
    {"frame": "05-photos-launched.png"},

    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 1},
    {"swipe": "update", "x": 130, "y": 746},
    {"advance": 0.1},
    {"frame": "06-previous-button.png"},
    {"swipe": "end", "x": 130, "y": 746},
    {"advance": 1},
    {"frame": "07-previous-launched.png"},

    {"swipe": "begin", "x": 195, "y": 840},
    {"advance": 0.3},
    {"swipe": "update", "x": 195, "y": 600, "peakSpeed": 2600},
    {"advance": 1},
    {"frame": "08-fast-swipe.png"},
    {"swipe": "end", "x": 195, "y": 400, "peakSpeed": 2600},
    {"advance": 1},
    {"tap": [195, 422]},
    {"advance": 1}
  ]
})json";

}

std::string_view demoScenarioText()
{
    static const std::string text = "{\n  \"apps\": " + scenarioApplications(demoApplications) + std::string(scenarioAfterApplications);
    return text;
}

const std::vector<DemoFrame>& demoFrames()
{
    static const std::vector<DemoFrame> frames {
        { "01-pruned.png", "Pruned at start-up: only the playing app remains" },
        { "02-router-open.png", "Swipe begins: the router springs open" },
        { "03-over-maps.png", "Finger over Maps" },
        { "04-over-photos.png", "Finger over Photos" },
        { "05-photos-launched.png", "Released over Photos: it launches" },
        { "06-previous-button.png", "Finger on the previous-app button" },
        { "07-previous-launched.png", "Released: the previous app, Maps, launches" },
        { "08-fast-swipe.png", "Fast swipe: SpringBoard's own switcher follows" },
    };
    return frames;
}

}
