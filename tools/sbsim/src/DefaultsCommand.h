#pragma once

// `sbsim defaults`: reads and writes preference suites with the syntax and output of the
// defaults command, on the files the extension reads (Library/Preferences/SUITE.plist under
// the simulator's root).

#include "Root.h"

#include <ostream>
#include <string>
#include <vector>

namespace sbsim {

// Runs `defaults ARGS...` on the preferences of the places (the suites live in the state
// folder, under Library/Preferences; the root is checked to be one); returns the exit status.
int runDefaultsCommand(const std::vector<std::string>& args, const Places&, std::ostream& out, std::ostream& err);

}
