#pragma once

// How sbsim reports failure, written once so that every file reads the same way. A function
// that can fail returns bool (or what it makes, as std::optional or a null Ref) and, on
// failure, writes the one line to show into its parameter `std::string& message`; a caller
// that adds context puts its own words in front of that line. parseScenario alone hands back
// a ScenarioError, the place and the expectation apart, which readScenarioFile joins into the
// line. Only a command turns a failure into an exit status, and only with the names below.
// Exceptions never cross a function: the scenario reader throws inside parseScenario, which
// catches them, and the command line's parser throws inside main, which catches them.

namespace sbsim {

// The exit statuses of every command.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1,
    ExitUsage = 2,
    ExitSafeMode = 3,
    // The scenario file cannot be read at all (missing, not readable, a folder, a pipe or a
    // device), as opposed to one read and found not valid (ExitUsage).
    ExitUnreadable = 4,
};

}
