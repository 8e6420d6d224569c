#pragma once

// `sbsim run FILE [--trace OUT] [--frames DIR] [--root DIR] [--clear-safe-mode]`: plays a
// scenario file on preferences made only from it, with the extensions of the root, and writes
// its trace to OUT (standard output when absent or "-"), its frames to DIR (default: the folder
// of OUT, else the current folder).
//
// Exit status: 0 when every step ran; 3 when every step ran in safe mode (no extension was
// loaded); 2 when the command line is wrong or the file is not a valid scenario (nothing is run
// or written; one line on standard error says where and what was expected); 1 for any other
// failure, with a message.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace sbsim {

struct RunOptions {
    std::filesystem::path root;
    // The state folder (Root.h); empty: the root.
    std::filesystem::path state;
    // Empty only with clearSafeMode: clearing is then the whole command.
    std::string file;
    std::string trace { "-" };
    std::optional<std::string> frames;
    bool clearSafeMode { false };
    // Plays in a network of its own (OwnNetwork.h): what the command line asks for. It changes
    // the whole process, so a caller that goes on after the run leaves it off.
    bool ownNetwork { false };
};

int runRunCommand(const RunOptions&, std::ostream& out, std::ostream& err);

}
