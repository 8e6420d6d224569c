// Safe mode through the built sbsim: a run killed while its extensions are loaded leaves the
// marker, the next start loads nothing and says so, and a clean exit or --clear-safe-mode
// lets the one after load again.

#include "SbsimProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

extern char** environ;

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

const fs::path markerName = ".sbsim-extensions-loaded";

// A remote-log receiver of this process's own, so that runs of tests side by side never
// compete for one loopback address.
std::string ownReceiver()
{
    unsigned pid = static_cast<unsigned>(getpid());
    return "127.62." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
}

// A scenario whose trace is far longer than a pipe holds, so that a run writing into a pipe
// nobody reads stops inside its steps, with the extension loaded.
std::string longScenario()
{
    nlohmann::json steps = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i)
        steps.push_back({ { "post", "KeepsTheTraceBusy" } });
    return nlohmann::json { { "remoteLog", ownReceiver() }, { "steps", steps } }.dump();
}

std::string shortScenario() { return nlohmann::json { { "remoteLog", ownReceiver() }, { "steps", { { { "post", "Short" } } } } }.dump(); }

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Starts sbsim with its trace going into a FIFO, reads the trace until the marker has come
// (by default the extension's loaded event), then kills the process, which by then is blocked
// writing the rest. Returns the trace lines read before the kill.
std::string killAfterTraced(
    const fs::path& scenario, const fs::path& root, const fs::path& fifo, std::string_view marker = "\"event\":\"loaded\"")
{
    if (mkfifo(fifo.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a fifo");
    std::vector<std::string> argvStrings { SBSIM_PATH, "run", scenario.string(), "--trace", fifo.string(), "--root", root.string() };
    std::vector<char*> argv;
    for (auto& a : argvStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, SBSIM_PATH, &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start sbsim");
    posix_spawn_file_actions_destroy(&actions);

    int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    std::string seen;
    char buffer[4096];
    while (fd >= 0 && seen.find(marker) == std::string::npos) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (fd >= 0)
        close(fd);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the run was meant to die inside its steps";
    return seen;
}

std::vector<nlohmann::json> traceEvents(const fs::path& trace)
{
    std::vector<nlohmann::json> events;
    std::istringstream lines(readFile(trace));
    for (std::string line; std::getline(lines, line);)
        events.push_back(nlohmann::json::parse(line));
    return events;
}

int countEvents(const std::vector<nlohmann::json>& events, const std::string& name)
{
    int count = 0;
    for (auto& e : events)
        count += e["event"] == name;
    return count;
}

TEST(SafeMode, AKilledRunMakesTheNextStartLoadNothingUntilACleanExit)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    writeText(folder.path() / "long.json", longScenario());
    writeText(folder.path() / "short.json", shortScenario());

    std::string before = killAfterTraced(folder.path() / "long.json", root, folder.path() / "trace.fifo");
    ASSERT_NE(before.find("\"event\":\"loaded\""), std::string::npos);
    EXPECT_TRUE(fs::exists(root / markerName)) << "the killed run's marker stays";

    fs::path trace = folder.path() / "safe.jsonl";
    std::vector<std::string> args { "run", (folder.path() / "short.json").string(), "--trace", trace.string(), "--root", root.string() };
    SbsimResult safe = runSbsim(args);
    EXPECT_EQ(safe.status, 0);
    EXPECT_EQ(safe.err,
        "sbsim run: safe mode: the last run ended with extensions loaded, so none is loaded (sbsim run --clear-safe-mode clears it)\n");
    auto safeEvents = traceEvents(trace);
    EXPECT_EQ(countEvents(safeEvents, "safeMode"), 1);
    EXPECT_EQ(countEvents(safeEvents, "loaded"), 0);
    EXPECT_EQ(countEvents(safeEvents, "notification"), 1) << "the steps still run";
    EXPECT_FALSE(fs::exists(root / markerName)) << "a clean exit of the safe run ends safe mode";

    SbsimResult normal = runSbsim(args);
    EXPECT_EQ(normal.status, 0);
    EXPECT_EQ(normal.err, "");
    auto normalEvents = traceEvents(trace);
    EXPECT_EQ(countEvents(normalEvents, "safeMode"), 0);
    EXPECT_EQ(countEvents(normalEvents, "loaded"), 1);
    EXPECT_FALSE(fs::exists(root / markerName)) << "a clean exit removes the marker";
}

TEST(SafeMode, AKilledSafeRunKeepsTheMarkerUntilItIsCleared)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    writeText(folder.path() / "long.json", longScenario());
    writeText(folder.path() / "short.json", shortScenario());
    killAfterTraced(folder.path() / "long.json", root, folder.path() / "first.fifo");
    ASSERT_TRUE(fs::exists(root / markerName));

    // A safe run loads nothing, so its reader waits for the safeMode event instead; the kill
    // still leaves the marker, as the safe run has not exited cleanly.
    {
        std::string seen = killAfterTraced(folder.path() / "long.json", root, folder.path() / "second.fifo", "\"event\":\"safeMode\"");
        EXPECT_NE(seen.find("\"event\":\"safeMode\""), std::string::npos);
        EXPECT_EQ(seen.find("\"event\":\"loaded\""), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(root / markerName));

    SbsimResult cleared = runSbsim({ "run", "--clear-safe-mode", "--root", root.string() });
    EXPECT_EQ(cleared.status, 0);
    EXPECT_EQ(cleared.err, "");
    EXPECT_FALSE(fs::exists(root / markerName));

    fs::path trace = folder.path() / "after.jsonl";
    SbsimResult after = runSbsim({ "run", (folder.path() / "short.json").string(), "--trace", trace.string(), "--root", root.string() });
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(countEvents(traceEvents(trace), "loaded"), 1);
}

TEST(SafeMode, ClearingWithAScenarioClearsAndThenRunsWithExtensions)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    writeText(folder.path() / "short.json", shortScenario());
    writeText(root / markerName, "");

    fs::path trace = folder.path() / "trace.jsonl";
    SbsimResult result = runSbsim(
        { "run", (folder.path() / "short.json").string(), "--clear-safe-mode", "--trace", trace.string(), "--root", root.string() });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    auto events = traceEvents(trace);
    EXPECT_EQ(countEvents(events, "safeMode"), 0);
    EXPECT_EQ(countEvents(events, "loaded"), 1);
    EXPECT_FALSE(fs::exists(root / markerName));
}

}
