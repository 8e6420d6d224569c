#pragma once

// The scenario that `sbsim demo` plays: a short tour of the switcher for someone who has never
// seen it. SpringBoard starts on the home screen with four applications in its switcher and
// one of them playing music, so the first thing the extension does is prune the others. Five
// applications are then opened one after another, each followed by a swipe released over
// nothing, so that a record of each is made while it is in front. Then comes a swipe that
// travels over two cells and ends on one (that application launches), a swipe released on the
// previous-application button, and a fast swipe that is handed back to SpringBoard's own
// switcher.
//
// The key moments are the scenario's own frame steps; each has a caption for the contact sheet.

#include <string>
#include <string_view>
#include <vector>

namespace sbsim {

struct DemoFrame {
    std::string file;
    std::string caption;
};

// The scenario as a scenario file's JSON text.
std::string_view demoScenarioText();

// The frames the scenario writes, in the order it writes them, with their captions.
const std::vector<DemoFrame>& demoFrames();

}
