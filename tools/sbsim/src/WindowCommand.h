#pragma once

// `sbsim window [SCENARIO] [--trace OUT] [--scale N] [--frames DIR] [--root DIR]`: the phone's
// screen in a window, started from the scenario's set-up (its steps are not played) or from the
// demo's, and driven by the mouse and the keys (see WindowInput.h). OUT receives
// the same trace as `sbsim run` writes ("-": standard output; absent: none); P writes frames
// to DIR (default: the folder of OUT, else the current folder).
//
// Exit status: 0 when the window was closed; 2 when the command line or the scenario is wrong;
// 1 when the window cannot open or a step fails.

#include <ostream>
#include <string>
#include <vector>

namespace sbsim {

int runWindowCommand(const std::vector<std::string>& args, const std::string& defaultRoot, std::ostream& out, std::ostream& err);

}
