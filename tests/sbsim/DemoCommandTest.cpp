// `sbsim demo` run as a person runs it, with a fresh root holding the real extension: it must
// exit 0 and leave a trace that tells the demo's story, the frames of its key moments and the
// contact sheet.

#include <support/ChildProcess.h>
#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct PngSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
};

// The size from a PNG's header, or nothing when the file does not start as a PNG does.
std::optional<PngSize> pngSize(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 24> header {};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return std::nullopt;
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    if (!std::equal(std::begin(signature), std::end(signature), header.begin())
        || std::string(header.begin() + 12, header.begin() + 16) != "IHDR")
        return std::nullopt;
    auto word = [&](int at) {
        return static_cast<std::uint32_t>(header[at]) << 24 | static_cast<std::uint32_t>(header[at + 1]) << 16
            | static_cast<std::uint32_t>(header[at + 2]) << 8 | header[at + 3];
    };
    return PngSize { word(16), word(20) };
}

class DemoCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        fs::path libraries = m_folder / "root/Library/MobileSubstrate/DynamicLibraries";
        fs::create_directories(libraries);
        fs::create_directories(m_folder / "root/Library/Preferences");
        fs::copy_file(EXTENSION_PATH, libraries / "Nimbrel.dylib");
        fs::copy_file(EXTENSION_FILTER, libraries / "Nimbrel.plist");
    }

    // Runs sbsim with the arguments; gives the exit status and what it printed on its output.
    int runSbsim(const std::vector<std::string>& args, std::string& out)
    {
        std::vector<std::string> all { SBSIM_PATH };
        all.insert(all.end(), args.begin(), args.end());
        support::ProcessResult result = support::runProcess(all);
        out = result.out;
        return result.status;
    }

    support::TemporaryFolder m_temporary { "sbsim-demo-test" };
    fs::path m_folder { m_temporary.path() };
};

TEST_F(DemoCommandTest, WritesTraceFramesAndContactSheet)
{
    fs::path out = m_folder / "pictures";
    std::string printed;
    ASSERT_EQ(runSbsim({ "--root", (m_folder / "root").string(), "demo", "--out", out.string() }, printed), 0);
    EXPECT_NE(printed.find(out.string()), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;

    std::vector<nlohmann::json> events;
    std::ifstream trace(out / "trace.jsonl");
    ASSERT_TRUE(trace);
    for (std::string line; std::getline(trace, line);) {
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(event.is_discarded()) << line;
        ASSERT_TRUE(event.contains("t") && event.contains("event")) << line;
        events.push_back(event);
    }
    auto values = [&](const std::string& kind, const std::string& field) {
        std::vector<std::string> found;
        for (auto& event : events) {
            if (event["event"] == kind && event[field].is_string())
                found.push_back(event[field]);
        }
        return found;
    };

    // The extension was loaded with its hooks, and the pruning at start-up deleted every
    // application but the one playing music.
    ASSERT_FALSE(values("loaded", "path").empty());
    EXPECT_EQ(events.front()["enabled"], true);
    EXPECT_EQ(
        values("deleteLayouts", "bundleID"), (std::vector<std::string> { "com.example.mail", "com.example.notes", "com.example.maps" }));

    // Five applications opened one after another, then Photos launched from its cell, then the
    // previous-application button over Photos launched Maps (the most recent one not in front),
    // and after the fast swipe a tap on the front card of SpringBoard's deck brought Maps back.
    EXPECT_EQ(values("launch", "bundleID"),
        (std::vector<std::string> { "com.example.music", "com.example.mail", "com.example.notes", "com.example.photos", "com.example.maps",
            "com.example.photos", "com.example.maps", "com.example.maps" }));

    // Every swipe begins with both notifications and ends by hiding; one swipe (the fast one)
    // is handed back, so SpringBoard sees exactly one update of its own.
    std::vector<std::string> names = values("notification", "name");
    auto count = [&](const std::string& name) { return std::count(names.begin(), names.end(), name); };
    std::vector<std::string> springBoardCalls = values("springboard", "call");
    long begins = std::count(springBoardCalls.begin(), springBoardCalls.end(), "didBeginGesture");
    // Nine swipes: one for each of the five applications opened, one that shows the pruning,
    // one over the cells, one to the previous-application button and the fast one.
    EXPECT_EQ(begins, 9);
    EXPECT_EQ(count("UpdateAppLayouts"), begins);
    EXPECT_EQ(count("ShowNimbrelView"), begins);
    // One hide at every end and one more for the fast swipe's hand-back.
    EXPECT_EQ(count("HideNimbrelView"), begins + 1);
    EXPECT_EQ(count("OpenRecentApplication"), 1);
    EXPECT_EQ(std::count(springBoardCalls.begin(), springBoardCalls.end(), "didUpdateGesture"), 1);

    // The frames of the key moments, each a whole screen at scale 3, and the contact sheet:
    // eight frames in two rows of four, each 390 by 844 with a 48-pixel caption, 24 pixels
    // apart and from the edges: 24 + 4 × 414 = 1680 across, 24 + 2 × 916 = 1856 down.
    std::vector<std::string> frames = values("frame", "path");
    ASSERT_EQ(frames.size(), 8u);
    for (auto& frame : frames) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(fs::path(frame).parent_path(), "") << "frames are named relative to the output folder";
        std::optional<PngSize> size = pngSize(out / frame);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, 1170u);
        EXPECT_EQ(size->height, 2532u);
    }
    // The second sheet holds the same moments in the dark appearance.
    for (const char* name : { "contact-sheet.png", "contact-sheet-dark.png" }) {
        SCOPED_TRACE(name);
        std::optional<PngSize> sheet = pngSize(out / name);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->width, 1680u);
        EXPECT_EQ(sheet->height, 1856u);
    }
    EXPECT_NE(support::readFile(out / "contact-sheet.png"), support::readFile(out / "contact-sheet-dark.png"))
        << "the dark sheet is drawn dark";
}

TEST_F(DemoCommandTest, RefusesAnUnknownArgument)
{
    std::string printed;
    EXPECT_EQ(runSbsim({ "--root", (m_folder / "root").string(), "demo", "--frames", "x" }, printed), 2);
    EXPECT_FALSE(fs::exists(m_folder / "x"));
}

}

namespace {

// The demo is about the extension: with the extension turned off in the root it refuses to
// show plain home screens as if they were the extension's. And a mistyped root is refused.
TEST_F(DemoCommandTest, FailsWhenTheExtensionDidNotLoadEnabledOrTheRootIsWrong)
{
    std::string printed;
    fs::path libraries = m_folder / "root/Library/MobileSubstrate/DynamicLibraries";
    fs::remove(libraries / "Nimbrel.dylib");
    EXPECT_EQ(runSbsim({ "--root", (m_folder / "root").string(), "demo", "--out", (m_folder / "a").string() }, printed), 1);
    EXPECT_EQ(printed, "");
    // A demo that fails leaves no frames behind: only its trace, which says what happened.
    std::vector<std::string> left;
    for (auto& entry : fs::directory_iterator(m_folder / "a"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> { "trace.jsonl" });

    EXPECT_EQ(runSbsim({ "--root", (m_folder / "nosuchroot").string(), "demo", "--out", (m_folder / "b").string() }, printed), 1);
    EXPECT_FALSE(fs::exists(m_folder / "nosuchroot"));
    EXPECT_FALSE(fs::exists(m_folder / "b"));
}

// The frames of a demo that fails never take the place of an earlier demo's pictures.
TEST_F(DemoCommandTest, AFailedDemoLeavesAnEarlierDemosPicturesAsTheyWere)
{
    std::string printed;
    fs::path out = m_folder / "pictures";
    ASSERT_EQ(runSbsim({ "--root", (m_folder / "root").string(), "demo", "--out", out.string() }, printed), 0);
    std::map<std::string, std::string> before;
    for (auto& entry : fs::directory_iterator(out)) {
        if (entry.path().extension() == ".png")
            before[entry.path().filename().string()] = support::readFile(entry.path());
    }
    ASSERT_FALSE(before.empty());

    fs::remove(m_folder / "root/Library/MobileSubstrate/DynamicLibraries/Nimbrel.dylib");
    EXPECT_EQ(runSbsim({ "--root", (m_folder / "root").string(), "demo", "--out", out.string() }, printed), 1);
    std::map<std::string, std::string> after;
    for (auto& entry : fs::directory_iterator(out)) {
        EXPECT_TRUE(entry.path().extension() == ".png" || entry.path().filename() == "trace.jsonl") << entry.path();
        if (entry.path().extension() == ".png")
            after[entry.path().filename().string()] = support::readFile(entry.path());
    }
    EXPECT_TRUE(after == before) << "the earlier pictures changed";
}

// The examples in the repository stay valid: each plays to its end with the real extension.
TEST_F(DemoCommandTest, EveryExampleRuns)
{
    int examples = 0;
    for (auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
        if (entry.path().extension() != ".json")
            continue;
        ++examples;
        SCOPED_TRACE(entry.path().filename().string());
        fs::path out = m_folder / entry.path().stem();
        fs::create_directories(out);
        std::string printed;
        EXPECT_EQ(
            runSbsim({ "run", entry.path().string(), "--trace", (out / "trace.jsonl").string(), "--root", (m_folder / "root").string() },
                printed),
            0);
        std::ifstream trace(out / "trace.jsonl");
        std::string first;
        std::getline(trace, first);
        EXPECT_NE(first.find("\"event\":\"loaded\""), std::string::npos) << first;
        std::stringstream rest;
        rest << trace.rdbuf();
        EXPECT_NE(rest.str().find("\"event\":\"dump\""), std::string::npos);
    }
    EXPECT_EQ(examples, 3);
}

}
