#pragma once

// Runs a program as a person would, without a shell in between, waits for it and gathers what
// it printed:
//
//     support::ProcessResult result = support::runProcess({ SBSIM_PATH, "run", file }, { { "HOME", root } });
//     EXPECT_EQ(result.status, 0) << result.err;
//
// The child inherits this process's environment, with the given variables set on top.

#include <map>
#include <string>
#include <vector>

namespace support {

struct ProcessResult {
    // The exit status, or 128 plus the signal that ended the program.
    int status { -1 };
    std::string out;
    std::string err;
};

// This process's environment with the given variables replaced or added, as NAME=VALUE.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& environment);

// The first argument is the program's path. Throws when the program cannot be started.
ProcessResult runProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {});

}
