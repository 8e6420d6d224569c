#pragma once

// `sbsim demo [--out DIR] [--root DIR]`: plays the built-in demo scenario (DemoScenario.h) with
// the extensions under the root and writes into DIR (default: "demo" in the current folder) its
// trace as trace.jsonl, the PNG frames of its key moments, and contact-sheet.png with those
// frames side by side and captioned. Prints one line saying where the pictures are.
//
// Exit status as for `sbsim run`: 0 when every step ran and everything was written; 2 for a
// wrong command line; 1 for any other failure, with a message, and also when the extension did
// not load enabled (the pictures would show plain home screens); 3 in safe mode.

#include <filesystem>
#include <ostream>

namespace sbsim {

struct DemoOptions {
    std::filesystem::path root;
    // The state folder (Root.h); empty: the root.
    std::filesystem::path state;
    std::filesystem::path out { "demo" };
    // As for `sbsim run` (RunCommand.h).
    bool ownNetwork { false };
};

int runDemoCommand(const DemoOptions&, std::ostream& out, std::ostream& err);

}
