// Runs are replays: they play on preferences made from the scenario alone, leave the root's
// suites as they are, run side by side on one root, and give the same trace every time.

#include "SbsimProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

// Counts the trace lines whose "event" equals the name, adding each comparison as 0 or 1. A line
// that is not JSON makes parse throw, which fails the calling test; an object without "event"
// gives null and is not counted.
int countEvents(const std::string& trace, const std::string& name)
{
    int count = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        count += nlohmann::json::parse(line)["event"] == name;
    return count;
}

// The test extension's scenario without a receiver of its own, so that every run picks one.
fs::path withoutReceiver(const fs::path& folder, const std::string& name)
{
    // ordered_json keeps the fields in the order of the source file when it is dumped again.
    // Erasing a field that is absent does nothing.
    nlohmann::ordered_json scenario = nlohmann::ordered_json::parse(readFile(scenarioFile(name)));
    scenario.erase("remoteLog");
    fs::path path = folder / name;
    writeFile(path, scenario.dump());
    return path;
}

// Both runs use one root and one trace path, in this order: the first scenario turns the extension
// off, the second says nothing about it. Were the first run's preferences kept in the root, the
// second would show the extension disabled too.
TEST(HermeticRun, ARunChangesNeitherTheNextNorThePersonsOwnSuites)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    // Stored before any run, so that the read at the end can tell whether a run replaced it.
    ASSERT_EQ(
        runSbsim({ "--root", root.string(), "defaults", "write", "dr.tavisk.nimbrelprefs", "RemoteLogHost", "-string", "192.168.1.20" })
            .status,
        0);
    fs::path disabled = withoutReceiver(folder.path(), "disabled.json");
    fs::path plain = folder.path() / "plain.json";
    writeFile(plain, R"({"steps": [{"post": "Plain"}]})");

    fs::path trace = folder.path() / "trace.jsonl";
    SbsimResult first = runSbsim({ "run", disabled.string(), "--trace", trace.string(), "--root", root.string() });
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(readFile(trace).find("\"enabled\":false"), std::string::npos) << "the first run's scenario turns it off";

    SbsimResult second = runSbsim({ "run", plain.string(), "--trace", trace.string(), "--root", root.string() });
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(readFile(trace).find("\"enabled\":true"), std::string::npos) << "a suite the scenario leaves out is absent";
    EXPECT_GE(countEvents(readFile(trace), "remoteLog"), 1) << "the run's own receiver hears the extension";

    SbsimResult host = runSbsim({ "--root", root.string(), "defaults", "read", "dr.tavisk.nimbrelprefs", "RemoteLogHost" });
    EXPECT_EQ(host.out, "\"192.168.1.20\"\n") << "the person's receiver is theirs";
    EXPECT_FALSE(fs::exists(root / "Library" / "Preferences" / "com.example.testextension.plist"));
}

// Each run has its own root, frames folder and trace, so nothing passes from the first to the
// second. Their paths differ (run0 and run1), so a trace that held such a path would fail the
// comparison.
TEST(HermeticRun, TwoRunsOfOneScenarioWriteByteIdenticalTraces)
{
    TemporaryFolder folder;
    fs::path scenario = withoutReceiver(folder.path(), "test-extension.json");
    std::string traces[2];
    for (int i = 0; i < 2; ++i) {
        fs::path place = folder.path() / ("run" + std::to_string(i));
        makeRoot(place / "root", true);
        fs::create_directories(place / "frames");
        fs::path trace = place / "trace.jsonl";
        SbsimResult result = runSbsim({ "run", scenario.string(), "--trace", trace.string(), "--frames", (place / "frames").string(),
            "--root", (place / "root").string() });
        ASSERT_EQ(result.status, 0) << result.err;
        traces[i] = readFile(trace);
    }
    // These two counts keep the comparison from passing on traces that lack the events of
    // interest, or on two empty ones.
    EXPECT_GT(countEvents(traces[0], "remoteLog"), 0);
    EXPECT_GT(countEvents(traces[0], "frame"), 0);
    EXPECT_EQ(traces[0], traces[1]);
}

// Eight runs on one root at once, each holding its extension loaded until all eight have: none
// waits for another, none is put into safe mode, each hears its own remote-log lines.
TEST(HermeticRun, EightRunsAtOnceOnOneRootAllPass)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    // A trace far longer than a pipe holds: each run blocks inside its steps until read.
    nlohmann::json steps = nlohmann::json::array();
    steps.push_back({ { "launch", "com.example.mail" } });
    for (int i = 0; i < 3000; ++i)
        steps.push_back({ { "post", "KeepsTheTraceBusy" } });
    // The extra braces around the application make "apps" an array of one object; a braced list of
    // name and value pairs alone would become the object itself.
    nlohmann::json scenario { { "apps", { { { "bundleID", "com.example.mail" }, { "name", "Mail" } } } }, { "steps", steps } };
    fs::path file = folder.path() / "long.json";
    writeFile(file, scenario.dump());

    std::vector<LiveRun> runs;
    for (int i = 0; i < 8; ++i)
        runs.push_back(startRun(file, root));
    // Each run is read only as far as its "loaded" event. After that nobody empties its pipe, so
    // it stays alive while the others load and while the markers are counted.
    for (auto& run : runs)
        ASSERT_TRUE(run.readUntil("\"event\":\"loaded\"")) << "every run has loaded before any has finished";
    EXPECT_EQ(safeModeMarkers(root).size(), 8u) << "eight live runs, each with its own marker";

    // Read all eight to the end together, so that none blocks another.
    for (bool open = true; open;) {
        // Built anew in each round, because a run that has reached its end has a trace of -1 and
        // must drop out.
        std::vector<pollfd> watched;
        for (auto& run : runs) {
            if (run.trace >= 0)
                watched.push_back({ run.trace, POLLIN, 0 });
        }
        // The loop ends when no trace is open, or when poll fails or sees nothing for 10 seconds.
        open = !watched.empty();
        if (!open || poll(watched.data(), watched.size(), 10000) <= 0)
            break;
        for (auto& run : runs) {
            for (auto& w : watched) {
                // A hang-up is read as well, since data may remain after the writer has gone; only
                // a read that gives nothing closes the trace. The trace is then -1, which equals
                // no watched descriptor, so the inner loop passes over the remaining entries.
                if (w.fd != run.trace || !(w.revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[65536];
                ssize_t n = read(run.trace, buffer, sizeof buffer);
                if (n > 0)
                    run.seen.append(buffer, static_cast<std::size_t>(n));
                else
                    run.closeTrace();
            }
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        // Waiting comes after the reading: a run blocked on a full pipe could not exit.
        int status = runs[i].wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(countEvents(runs[i].seen, "safeMode"), 0);
        EXPECT_EQ(countEvents(runs[i].seen, "notification") >= 3000, true);
        EXPECT_GE(countEvents(runs[i].seen, "remoteLog"), 1);
    }
    // The markers counted above go away when their runs end.
    EXPECT_TRUE(safeModeMarkers(root).empty());
}

// The scenario is given as its own trace. Comparing the file afterwards shows that it was not
// truncated before the refusal.
TEST(HermeticRun, ATraceThatIsTheScenarioIsRefused)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    fs::path file = folder.path() / "s.json";
    writeFile(file, R"({"steps": []})");
    SbsimResult result = runSbsim({ "run", file.string(), "--trace", file.string(), "--root", root.string() });
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "sbsim run: the trace " + file.string() + " is " + file.string() + ", which the run reads; name another place\n");
    EXPECT_EQ(readFile(file), R"({"steps": []})");
}

}
