#pragma once

// Runs the built sbsim as a person runs it, with a fresh root of its own in a temporary
// folder, and gathers what it printed and its exit status.

#include <support/ChildProcess.h>
#include <support/TemporaryFolder.h>

#include <filesystem>
#include <string>
#include <vector>

namespace scenarios {

using SbsimResult = support::ProcessResult;
using support::readFile;
using support::TemporaryFolder;

// A root with the test extension and its filter in DynamicLibraries (or an empty one).
void makeRoot(const std::filesystem::path& root, bool withTestExtension);

// Runs sbsim with the arguments (no shell in between) and waits for it.
SbsimResult runSbsim(const std::vector<std::string>& args);

// The scenario file of that name in the source folder.
std::filesystem::path scenarioFile(const std::string& name);

}
