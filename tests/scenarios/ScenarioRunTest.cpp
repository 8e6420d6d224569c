#include "SbsimProcess.h"

#include <support/PNGPixels.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Every line is one JSON object with "t" and "event" first, as the format has it.
void expectValidTrace(const std::string& trace)
{
    for (auto& line : lines(trace)) {
        SCOPED_TRACE(line);
        auto parsed = nlohmann::ordered_json::parse(line, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded());
        ASSERT_TRUE(parsed.is_object());
        ASSERT_GE(parsed.size(), 2u);
        EXPECT_EQ(parsed.begin().key(), "t");
        EXPECT_EQ(std::next(parsed.begin()).key(), "event");
    }
}

// The trace with the run's folders written as $ROOT and $FRAMES, compared line by line.
void expectTrace(const std::string& actual, const std::string& expectedFile, const fs::path& root, const fs::path& frames)
{
    std::string normalised = actual;
    replaceAll(normalised, root.string(), "$ROOT");
    replaceAll(normalised, frames.string(), "$FRAMES");
    std::vector<std::string> got = lines(normalised);
    std::vector<std::string> want = lines(readFile(scenarioFile(expectedFile)));
    for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(i < got.size() ? got[i] : "(no line)", i < want.size() ? want[i] : "(no line)");
    }
}

using support::readPNG;
using Picture = support::PNGPixels;

// The colour at a point of the screen (points, at the frames' scale of 3).
std::array<int, 4> colourAt(const Picture& picture, double x, double y)
{
    return picture.at(static_cast<int>(x * 3), static_cast<int>(y * 3));
}

void expectColour(const Picture& picture, double x, double y, std::array<int, 3> expected)
{
    auto got = colourAt(picture, x, y);
    SCOPED_TRACE("at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], 2) << "channel " << i;
    EXPECT_EQ(got[3], 255) << "frames are opaque";
}

class ScenarioRun : public ::testing::Test {
protected:
    fs::path root() const { return m_folder.path() / "root"; }
    fs::path frames() const { return m_folder.path() / "frames"; }
    fs::path trace() const { return m_folder.path() / "trace.jsonl"; }

    SbsimResult run(const std::string& scenario, bool withTestExtension)
    {
        makeRoot(root(), withTestExtension);
        fs::create_directories(frames());
        return runSbsim({ "run", scenarioFile(scenario).string(), "--trace", trace().string(), "--frames", frames().string(), "--root",
            root().string() });
    }

    TemporaryFolder m_folder;
};

// The test extension's hooks run inside SpringBoard: the trace shows the load, SpringBoard's
// own gesture callbacks (and not an update the extension swallowed), the extension's
// notification, system-log and remote-log lines where they happened, launches, deletions,
// subtitles through the hook, frames and dumps of what the extension holds.
//
// The frames: mid-swipe, the finger has risen 230 of the 379.8 points (0.45 of the screen)
// that shrink the card fully, so the front application's screen (Mail, #3478F6) is a card
// scaled 1 - 0.38 * 0.6056 = 0.770 around (197.5, 422 - 0.4 * 230 = 330): from 5 to 655 down
// the screen, its header under (197, 20). Under the card at the bottom
// left lies the home screen: the wallpaper's base (0.11, 0.16, 0.29) under its third circle
// (0.75, 0.31, 0.48 at alpha 0.4), which is (93, 56, 93). At home, (197, 20) is the wallpaper
// under its first circle (0.36, 0.25, 0.63 at alpha 0.55), which is (63, 53, 122).
TEST_F(ScenarioRun, TheTestExtensionsHooksRunAndTheTraceAndFramesShowWhatHappened)
{
    SbsimResult result = run("test-extension.json", true);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "") << "the trace goes to its file";
    std::string text = readFile(trace());
    expectValidTrace(text);
    expectTrace(text, "test-extension.expected.jsonl", root(), frames());

    Picture swipe = readPNG(frames() / "mid-swipe.png");
    ASSERT_EQ(swipe.width, 390 * 3) << "frames are at the screen's scale";
    ASSERT_EQ(swipe.height, 844 * 3);
    expectColour(swipe, 197, 20, { 0x34, 0x78, 0xF6 });
    expectColour(swipe, 5, 835, { 93, 56, 93 });
    auto belowCard = colourAt(swipe, 197, 700);
    EXPECT_FALSE(belowCard[0] == 0x34 && belowCard[1] == 0x78 && belowCard[2] == 0xF6) << "the card ends above 660";

    Picture home = readPNG(frames() / "home.png");
    ASSERT_EQ(home.width, 390 * 3);
    expectColour(home, 197, 20, { 63, 53, 122 });
    expectColour(home, 5, 835, { 93, 56, 93 });
}

// The screen's appearance is the scenario's: a dump says "dark", and the wallpaper is drawn
// dimmed to 0.45 of its light colours, so at (197, 20), under the first circle, the base
// (0.11, 0.16, 0.29) and the circle (0.36, 0.25, 0.63 at alpha 0.55) make (28, 24, 55) in place
// of the light appearance's (63, 53, 122). The light default is in the other scenarios' dumps.
TEST_F(ScenarioRun, TheDarkAppearanceIsInTheDumpAndInTheFramesPixels)
{
    SbsimResult result = run("dark.json", false);
    ASSERT_EQ(result.status, 0) << result.err;
    bool dumped = false;
    for (auto& line : lines(readFile(trace()))) {
        auto event = nlohmann::json::parse(line);
        if (event["event"] != "dump")
            continue;
        dumped = true;
        EXPECT_EQ(event["appearance"], "dark");
    }
    EXPECT_TRUE(dumped);
    Picture home = readPNG(frames() / "home.png");
    ASSERT_EQ(home.width, 390 * 3);
    expectColour(home, 197, 20, { 28, 24, 55 });
}

// With its setting off the extension installs nothing: SpringBoard's own subtitle, every
// update reaches SpringBoard, and the dump says the extension is disabled. Without any
// extension the same scenario has no load and the extension's fields are null.
TEST_F(ScenarioRun, ADisabledExtensionChangesNothingAndNoExtensionLeavesItsFieldsNull)
{
    SbsimResult result = run("disabled.json", true);
    ASSERT_EQ(result.status, 0) << result.err;
    expectTrace(readFile(trace()), "disabled.expected.jsonl", root(), frames());
    EXPECT_FALSE(fs::exists(root() / "Library" / "Preferences" / "com.example.testextension.plist"))
        << "a replay plays on preferences of its own and never stores the scenario's in the root";
    EXPECT_FALSE(fs::exists(root() / "Library" / "Preferences" / "dr.tavisk.nimbrelprefs.plist"));

    TemporaryFolder other;
    fs::path bare = other.path() / "root";
    makeRoot(bare, false);
    fs::path otherTrace = other.path() / "trace.jsonl";
    SbsimResult plain
        = runSbsim({ "run", scenarioFile("disabled.json").string(), "--trace", otherTrace.string(), "--root", bare.string() });
    ASSERT_EQ(plain.status, 0) << plain.err;
    expectTrace(readFile(otherTrace), "no-extension.expected.jsonl", bare, other.path());
}

// A step that fails (a frame whose place is taken by a folder) ends the run with status 1 and a
// message; the trace holds every event up to the failure, each a complete line.
TEST_F(ScenarioRun, AFailingStepLeavesACompleteTraceAndStatusOne)
{
    makeRoot(root(), false);
    fs::path missing = m_folder.path() / "frames";
    fs::create_directories(missing / "lost.png" / "taken");
    std::string file = scenarioFile("frame-fails.json").string();
    SbsimResult result = runSbsim({ "run", file, "--trace", trace().string(), "--frames", missing.string(), "--root", root().string() });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        withoutSharedNetworkNotice(result.err).rfind("sbsim run: " + file + ": frame lost.png: cannot write " + missing.string(), 0), 0u)
        << result.err;
    std::string text = readFile(trace());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    expectValidTrace(text);
    std::vector<std::string> got = lines(text);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].find("\"label\":\"before\""), std::string::npos);
    EXPECT_EQ(got[1], "{\"t\":0.5,\"event\":\"launch\",\"bundleID\":\"com.example.mail\"}");
    EXPECT_TRUE(fs::is_directory(missing / "lost.png" / "taken"));
    std::vector<fs::path> left;
    for (auto& entry : fs::directory_iterator(missing))
        left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path> { missing / "lost.png" }) << "no half-written frame is left";
}

// With no --trace the trace is standard output and frames go to the current folder; "-"
// means standard output too.
TEST_F(ScenarioRun, TheTraceGoesToStandardOutputWithoutATraceFile)
{
    makeRoot(root(), false);
    SbsimResult result = runSbsim({ "run", scenarioFile("quiet.json").string(), "--trace", "-", "--root", root().string() });
    ASSERT_EQ(result.status, 0) << result.err;
    expectValidTrace(result.out);
    EXPECT_EQ(result.out,
        "{\"t\":0,\"event\":\"subtitle\",\"bundleID\":\"com.example.mail\",\"text\":\"Mail\"}\n"
        "{\"t\":0,\"event\":\"notification\",\"name\":\"NothingObserves\",\"object\":null}\n");
    EXPECT_EQ(withoutSharedNetworkNotice(result.err), "");
}

// The simulator listens for the remote log itself on a loopback receiver; when the address is
// taken, the run stops before SpringBoard starts, with status 1 and the reason. Only in the
// machine's network can another process hold it: a run in a network of its own is the only one
// there.
TEST_F(ScenarioRun, AReceiverAddressInUseStopsTheRunWithStatusOne)
{
    int taken = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_GE(taken, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(11909);
    inet_pton(AF_INET, "127.0.61.5", &address.sin_addr);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    makeRoot(root(), true);
    std::string file = scenarioFile("busy-receiver.json").string();
    SbsimResult result = runSbsim({ "run", file, "--trace", trace().string(), "--root", root().string() }, {}, Network::Machines);
    close(taken);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(withoutSharedNetworkNotice(result.err),
        "sbsim run: " + file + ": remote log: cannot listen on 127.0.61.5:11909: Address already in use\n");
    EXPECT_EQ(readFile(trace()), "") << "nothing ran, not even the loader";
}

}
