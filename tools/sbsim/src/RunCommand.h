#pragma once

// `sbsim run FILE [--trace OUT] [--frames DIR] [--root DIR]`: plays a scenario file and writes
// its trace to OUT (standard output when absent or "-"), its frames to DIR (default: the folder
// of OUT, else the current folder), with the extensions and preferences under the root.
//
// Exit status: 0 when every step ran; 2 when the command line is wrong or the file is not a
// valid scenario (nothing is run or written; one line on standard error says where and what
// was expected); 1 for any other failure, with a message.

#include <ostream>
#include <string>
#include <vector>

namespace sbsim {

int runRunCommand(const std::vector<std::string>& args, const std::string& defaultRoot, std::ostream& out, std::ostream& err);

}
