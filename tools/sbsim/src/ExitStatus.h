#pragma once

// How sbsim reports failure, written once so that every file reads the same way. A function
// that can fail returns bool (or std::optional of what it makes) and, on failure, writes the
// one line to show into its last parameter, `std::string& message`. Only a command turns a
// failure into an exit status, and only with the names below. Exceptions never cross a
// function: the scenario reader throws inside parseScenario alone, which turns them into its
// error, and the command line's exceptions stay inside main.

namespace sbsim {

// The exit statuses of every command.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1,
    ExitUsage = 2,
    ExitSafeMode = 3,
};

}
