// Safe mode through the built sbsim: a run that dies while its extensions are loaded leaves its
// marker, the next start loads nothing, says so and exits 3, and a clean exit of that safe run
// or --clear-safe-mode lets the one after load again. Runs that are alive never put another
// into safe mode, and runs ended on purpose (a closed trace pipe, Ctrl-C, SIGTERM) leave none.

#include "SbsimProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>

extern char** environ;

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

// A scenario whose trace is far longer than a pipe holds, so that a run writing into a pipe
// nobody reads stops inside its steps, with the extension loaded.
std::string longScenario()
{
    nlohmann::json steps = nlohmann::json::array();
    for (int i = 0; i < 5000; ++i)
        steps.push_back({ { "post", "KeepsTheTraceBusy" } });
    return nlohmann::json { { "steps", steps } }.dump();
}

std::string shortScenario() { return nlohmann::json { { "steps", { { { "post", "Short" } } } } }.dump(); }

// Starts a long run, waits until its extension is loaded, and kills it there.
void killWhileLoaded(const fs::path& scenario, const fs::path& root)
{
    LiveRun run = startRun(scenario, root);
    EXPECT_TRUE(run.readUntil("\"event\":\"loaded\""));
    kill(run.pid, SIGKILL);
    int status = run.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run was meant to die inside its steps";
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

class SafeMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeRoot(root(), true);
        writeFile(longFile(), longScenario());
        writeFile(shortFile(), shortScenario());
    }
    fs::path root() const { return m_folder.path() / "root"; }
    fs::path longFile() const { return m_folder.path() / "long.json"; }
    fs::path shortFile() const { return m_folder.path() / "short.json"; }
    fs::path traceFile() const { return m_folder.path() / "trace.jsonl"; }
    SbsimResult runShort(std::vector<std::string> more = {})
    {
        std::vector<std::string> args { "run", shortFile().string(), "--trace", traceFile().string(), "--root", root().string() };
        args.insert(args.end(), more.begin(), more.end());
        return runSbsim(args);
    }

    TemporaryFolder m_folder;
};

TEST_F(SafeMode, AKilledRunMakesTheNextStartLoadNothingAndExitThreeUntilACleanExit)
{
    killWhileLoaded(longFile(), root());
    ASSERT_EQ(safeModeMarkers(root()).size(), 1u) << "the killed run's marker stays";

    SbsimResult safe = runShort();
    EXPECT_EQ(safe.status, 3) << "a script can tell a safe run from a real one";
    EXPECT_EQ(withoutSharedNetworkNotice(safe.err),
        "sbsim run: safe mode: a run ended with extensions loaded (TestExtension.dylib), so none is loaded (sbsim run "
        "--clear-safe-mode clears it)\n");
    auto safeEvents = traceEvents(traceFile());
    EXPECT_EQ(countEvents(safeEvents, "safeMode"), 1);
    EXPECT_EQ(countEvents(safeEvents, "loaded"), 0);
    EXPECT_EQ(countEvents(safeEvents, "notification"), 1) << "the steps still run";
    EXPECT_TRUE(safeModeMarkers(root()).empty()) << "a clean exit of the safe run ends safe mode";

    SbsimResult normal = runShort();
    EXPECT_EQ(normal.status, 0);
    EXPECT_EQ(withoutSharedNetworkNotice(normal.err), "");
    auto normalEvents = traceEvents(traceFile());
    EXPECT_EQ(countEvents(normalEvents, "safeMode"), 0);
    EXPECT_EQ(countEvents(normalEvents, "loaded"), 1);
    EXPECT_TRUE(safeModeMarkers(root()).empty()) << "a clean exit removes the marker";
}

TEST_F(SafeMode, AKilledSafeRunKeepsTheMarkerUntilItIsCleared)
{
    killWhileLoaded(longFile(), root());
    ASSERT_FALSE(safeModeMarkers(root()).empty());

    // A safe run loads nothing, so the reader waits for the safeMode event instead; the kill
    // still leaves the marker, as the safe run has not exited cleanly.
    LiveRun safe = startRun(longFile(), root());
    EXPECT_TRUE(safe.readUntil("\"event\":\"safeMode\""));
    kill(safe.pid, SIGKILL);
    safe.wait();
    EXPECT_EQ(safe.seen.find("\"event\":\"loaded\""), std::string::npos);
    EXPECT_FALSE(safeModeMarkers(root()).empty());

    SbsimResult cleared = runSbsim({ "run", "--clear-safe-mode", "--root", root().string() });
    EXPECT_EQ(cleared.status, 0);
    EXPECT_EQ(cleared.err, "");
    EXPECT_TRUE(safeModeMarkers(root()).empty());

    SbsimResult after = runShort();
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(countEvents(traceEvents(traceFile()), "loaded"), 1);
}

TEST_F(SafeMode, ClearingWithAScenarioClearsAHandMadeMarkerAndThenRunsWithExtensions)
{
    writeFile(root() / ".sbsim-extensions-loaded", "");
    SbsimResult result = runShort({ "--clear-safe-mode" });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(withoutSharedNetworkNotice(result.err), "");
    auto events = traceEvents(traceFile());
    EXPECT_EQ(countEvents(events, "safeMode"), 0);
    EXPECT_EQ(countEvents(events, "loaded"), 1);
    EXPECT_TRUE(safeModeMarkers(root()).empty());
}

// A run that is alive with its extensions loaded is no reason for safe mode; the same run
// killed is.
TEST_F(SafeMode, ALiveRunPutsNoOtherIntoSafeModeAndTheSameRunKilledDoes)
{
    LiveRun live = startRun(longFile(), root());
    ASSERT_TRUE(live.readUntil("\"event\":\"loaded\""));
    ASSERT_EQ(safeModeMarkers(root()).size(), 1u) << "the live run holds its marker";

    SbsimResult beside = runShort();
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(withoutSharedNetworkNotice(beside.err), "");
    EXPECT_EQ(countEvents(traceEvents(traceFile()), "loaded"), 1);
    EXPECT_EQ(safeModeMarkers(root()).size(), 1u) << "the run beside it leaves the live run's marker alone";

    kill(live.pid, SIGKILL);
    live.wait();
    SbsimResult after = runShort();
    EXPECT_EQ(after.status, 3);
    EXPECT_EQ(countEvents(traceEvents(traceFile()), "safeMode"), 1);
}

// Ending a run on purpose is no crash: a trace pipe closed early (`sbsim run s.json | head -1`),
// Ctrl-C and SIGTERM remove the marker, and the next run loads its extensions.
TEST_F(SafeMode, ARunEndedOnPurposeLeavesNoMarker)
{
    struct Case {
        const char* what;
        int signal; // 0: the reader closes the pipe
    };
    for (Case c : { Case { "trace pipe closed", 0 }, Case { "SIGINT", SIGINT }, Case { "SIGTERM", SIGTERM }, Case { "SIGHUP", SIGHUP } }) {
        SCOPED_TRACE(c.what);
        LiveRun run = startRun(longFile(), root());
        ASSERT_TRUE(run.readUntil("\"event\":\"loaded\""));
        if (c.signal)
            kill(run.pid, c.signal);
        else
            run.closeTrace();
        int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == (c.signal ? c.signal : SIGPIPE)) << "status " << status;
        EXPECT_TRUE(safeModeMarkers(root()).empty());
        SbsimResult next = runShort();
        EXPECT_EQ(next.status, 0) << next.err;
    }
}

}
