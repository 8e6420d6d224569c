#pragma once

// The manual page sbsim(1) and the bash completion, made at build time from the command line's
// one description (CommandLine.h), the same that --help prints.

#include <string>

namespace sbsim {

// The page in man(7) markup; `version` goes into its header.
std::string manualPage(const std::string& version);

// A bash script that defines and registers the completion of sbsim's commands, options and
// words.
std::string bashCompletion();

}
