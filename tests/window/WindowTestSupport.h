#pragma once

// What the window's tests share: a temporary root holding the extension, running programs
// without a shell, and traces read as JSON with what differs between processes (object
// addresses in log lines, the root's path) taken out.

#include <support/ChildProcess.h>
#include <support/TemporaryFolder.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace windowtest {

using support::ProcessResult;
using support::readFile;
using support::TemporaryFolder;
using support::writeFile;

// Lays out a root with the built extension and its filter in DynamicLibraries.
void makeNimbrelRoot(const std::filesystem::path& root);

// Runs the program with the arguments and extra environment, and waits for it; a program
// that cannot be started gives status -1 and says so in err.
ProcessResult runProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {});

// The trace's lines as JSON, each object address ("0x6070...") written as "0x?" and the
// loaded library's path cut to its file name.
std::vector<nlohmann::json> normalisedTrace(const std::string& text);

}
