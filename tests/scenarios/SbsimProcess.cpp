/*
 * Prepares roots for the scenario tests and starts sbsim on them as a child process. runSbsim
 * waits for the end and returns everything at once; startRun returns while the child lives, with a
 * LiveRun that holds its pid and the read end of a pipe on its standard output. Such a run is read
 * with readUntil and readToEnd and then reaped with wait. Read a long trace to its end before
 * waiting, since a child blocked on a full pipe does not exit.
 */
#include "SbsimProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace scenarios {

namespace fs = std::filesystem;

// Existing folders are accepted, but copy_file throws if its target exists, so the extension can
// be put into a root only once.
void makeRoot(const fs::path& root, bool withTestExtension)
{
    fs::path libraries = root / "Library" / "MobileSubstrate" / "DynamicLibraries";
    fs::create_directories(libraries);
    fs::create_directories(root / "Library" / "Preferences");
    if (withTestExtension) {
        fs::copy_file(TEST_EXTENSION_PATH, libraries / "TestExtension.dylib");
        fs::copy_file(TEST_EXTENSION_FILTER, libraries / "TestExtension.plist");
    }
}

namespace {

    // For Network::Machines the program started is the one at REFUSE_NAMESPACES_PATH, with sbsim's
    // path as its first argument; sbsim's own arguments follow in both cases.
    std::vector<std::string> launcher(Network network)
    {
        if (network == Network::Machines)
            return { REFUSE_NAMESPACES_PATH, SBSIM_PATH };
        return { SBSIM_PATH };
    }

}

// Stops at the open parenthesis, so that callers can match the notice whatever reason follows.
std::string sharedNetworkNoticeStart(const std::string& command)
{
    return command + ": the system refused this run a network of its own (";
}

// Removes the notice only as a complete first line: "NOTICE\nX\n" becomes "X\n". Anything else
// comes back unchanged.
std::string withoutSharedNetworkNotice(const std::string& err)
{
    for (const char* command : { "sbsim run", "sbsim demo" }) {
        std::string start = sharedNetworkNoticeStart(command);
        std::size_t end = err.find('\n');
        if (err.rfind(start, 0) == 0 && end != std::string::npos)
            return err.substr(end + 1);
    }
    return err;
}

SbsimResult runSbsim(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment, Network network)
{
    std::vector<std::string> argv = launcher(network);
    argv.insert(argv.end(), args.begin(), args.end());
    return support::runProcess(argv, environment);
}

fs::path scenarioFile(const std::string& name) { return fs::path(SCENARIOS_DIR) / name; }

// A folder that is missing or cannot be read gives an empty list, not an exception. The order of
// the entries is unspecified.
std::vector<fs::path> entriesStartingWith(const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(it->path());
    }
    return found;
}

std::vector<fs::path> safeModeMarkers(const fs::path& root) { return entriesStartingWith(root, ".sbsim-extensions-loaded"); }

// Searches all that was read so far, so a text split between two reads is found. What came after
// it stays in seen; false means the trace ended or failed first.
bool LiveRun::readUntil(const std::string& text)
{
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
        ssize_t n = read(trace, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

void LiveRun::readToEnd()
{
    char buffer[65536];
    for (ssize_t n; trace >= 0 && (n = read(trace, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
}

// The -1 makes a second call do nothing, which wait relies on when the reader has already closed
// the trace.
void LiveRun::closeTrace()
{
    if (trace >= 0)
        close(trace);
    trace = -1;
}

// Returns the raw status, to be taken apart with WIFEXITED and its kin.
int LiveRun::wait()
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    closeTrace();
    return status;
}

LiveRun startRun(const fs::path& scenario, const fs::path& root, const std::vector<std::string>& extra,
    const std::map<std::string, std::string>& environment, Network network, const fs::path& errors)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other children started meanwhile; one that held the
    // write end would delay the end of this trace. The copy made by adddup2 stays open in the
    // child.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    std::vector<std::string> argvStrings = launcher(network);
    argvStrings.insert(argvStrings.end(), { "run", scenario.string(), "--root", root.string() });
    argvStrings.insert(argvStrings.end(), extra.begin(), extra.end());
    // envp and argv only point into these strings, which must stay unchanged until posix_spawn
    // returns.
    std::vector<std::string> environmentStrings = support::environmentWith(environment);
    std::vector<char*> envp;
    for (auto& e : environmentStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string errorsPath = errors.empty() ? std::string("/dev/null") : errors.string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    LiveRun run;
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, reading the trace would never come to an end.
    close(fds[1]);
    // posix_spawn returns the error number itself, so anything but 0 is a failure.
    if (spawned != 0) {
        close(fds[0]);
        throw std::runtime_error("cannot start sbsim");
    }
    run.pid = pid;
    run.trace = fds[0];
    return run;
}

}
