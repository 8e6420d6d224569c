#pragma once

// `sbsim defaults`: reads and writes preference suites with the syntax and output of the
// defaults command, on the files the extension reads (Library/Preferences/SUITE.plist under
// the simulator's root).

#include <ostream>
#include <string>
#include <vector>

namespace sbsim {

// Runs `defaults ARGS...` with the preferences under `root`; returns the exit status.
int runDefaultsCommand(const std::vector<std::string>& args, const std::string& root, std::ostream& out, std::ostream& err);

}
