#pragma once

// Runs the built sbsim as a person runs it, with a fresh root of its own in a temporary
// folder, and gathers what it printed and its exit status.

#include <support/ChildProcess.h>
#include <support/TemporaryFolder.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace scenarios {

using SbsimResult = support::ProcessResult;
using support::readFile;
using support::TemporaryFolder;
using support::writeFile;

// Where a run plays: in a network of its own, as sbsim asks for one (where the machine refuses
// it, the same as Machines), or in the machine's network, started as a container that refuses
// namespaces would start it (through refuse_namespaces).
enum class Network { Own, Machines };

// The line a replay says once when it plays in the machine's network, up to its reason.
std::string sharedNetworkNoticeStart(const std::string& command);
// What a replay wrote on standard error without that line, for tests about something else
// that must pass where the machine refuses a network of one's own.
std::string withoutSharedNetworkNotice(const std::string& err);

// A root with the test extension and its filter in DynamicLibraries (or an empty one).
void makeRoot(const std::filesystem::path& root, bool withTestExtension);

// Runs sbsim with the arguments (no shell in between) and waits for it, with the variables
// set on top of this process's environment.
SbsimResult runSbsim(
    const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {}, Network network = Network::Own);

// A run whose trace goes to standard output into a pipe that the test reads: it blocks once
// the pipe is full, so it stays alive inside its steps until the test reads on.
struct LiveRun {
    int pid { -1 };
    int trace { -1 };
    std::string seen;

    // Reads the trace until the text has come (false when the trace ended first).
    bool readUntil(const std::string& text);
    // Reads the rest of the trace.
    void readToEnd();
    void closeTrace();
    // Waits for the run; its wait status.
    int wait();
};

// Starts `sbsim run SCENARIO --root ROOT [EXTRA...]` with its trace on standard output into a
// pipe, with the variables set on top of this process's environment. Standard error goes to
// the file `errors`, or nowhere.
LiveRun startRun(const std::filesystem::path& scenario, const std::filesystem::path& root, const std::vector<std::string>& extra = {},
    const std::map<std::string, std::string>& environment = {}, Network network = Network::Own, const std::filesystem::path& errors = {});

// The entries of a folder whose names begin with the prefix (none when it cannot be read).
std::vector<std::filesystem::path> entriesStartingWith(const std::filesystem::path& folder, const std::string& prefix);
// The safe-mode markers in a root: those of live runs and those of runs that died.
std::vector<std::filesystem::path> safeModeMarkers(const std::filesystem::path& root);
// The scenario file of that name in the source folder.
std::filesystem::path scenarioFile(const std::string& name);

}
