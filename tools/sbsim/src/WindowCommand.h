#pragma once

// `sbsim window [SCENARIO] [--trace OUT] [--scale N] [--frames DIR] [--root DIR] [--play]`: the
// phone's screen in a window, started from the scenario's set-up or from the demo's, and driven
// by the mouse and the keys (see WindowInput.h). The window acts on the root: it reads the
// root's own preference suites (a copy taken at start; the scenario's `defaults` are for
// replays) and keeps the root's safe mode like any run. With --play the scenario's steps are
// played first, so that a session can start with records made. OUT receives the same trace as
// `sbsim run` writes ("-": standard output; absent: none); P writes frames to DIR (default: the
// folder of OUT, else the current folder).
//
// Exit status: 0 when the window was closed; 3 when it was closed in safe mode; 2 when the
// command line or the scenario is wrong; 1 when the window cannot open (no display among
// them) or a step fails.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace sbsim {

struct WindowCommandOptions {
    std::filesystem::path root;
    // The state folder (Root.h); empty: the root.
    std::filesystem::path state;
    std::optional<std::string> file;
    std::optional<std::string> trace;
    std::optional<std::string> frames;
    // Window pixels per point; 0 fits the display.
    double scale { 0 };
    bool play { false };
};

int runWindowCommand(const WindowCommandOptions&, std::ostream& out, std::ostream& err);

}
