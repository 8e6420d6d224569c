#pragma once

// `sbsim demo [--out DIR]`: plays the built-in demo scenario (DemoScenario.h) with the
// extensions under the root and writes into DIR (default: "demo" in the current folder) its
// trace as trace.jsonl, the PNG frames of its key moments, and contact-sheet.png with those
// frames side by side and captioned. Prints one line saying where the pictures are.
//
// Exit status as for `sbsim run`: 0 when every step ran and everything was written; 2 for a
// wrong command line; 1 for any other failure, with a message.

#include <ostream>
#include <string>
#include <vector>

namespace sbsim {

int runDemoCommand(const std::vector<std::string>& args, const std::string& defaultRoot, std::ostream& out, std::ostream& err);

}
