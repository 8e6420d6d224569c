/*
 * Checks how scenario JSON becomes a Scenario, and what is reported when it does not. Text goes to
 * parseScenario, which returns the scenario or fills a ScenarioError with a JSON Pointer to the
 * place and a phrase saying what was expected there. One test reads a small and a full scenario
 * value by value, others run tables of refused and accepted texts, and the last goes through
 * readScenarioFile, which adds the file's name and tells unreadable files from invalid ones.
 */
#include "Scenario.h"

#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace sbsim;
namespace fs = std::filesystem;

// A bare member without the outer braces, for withApps to wrap. The entries differ on purpose: a
// colour, neither option, dark, and light spelled out.
const char* apps = R"("apps": [{"bundleID": "com.example.mail", "name": "Mail", "color": "#3366CC"},
                               {"bundleID": "com.example.notes", "name": "Notes"},
                               {"bundleID": "com.example.camera", "name": "Camera", "appearance": "dark"},
                               {"bundleID": "com.example.maps", "name": "Maps", "appearance": "light"}])";

// Puts the applications in front of the given members. A comma always follows them, so rest must
// hold at least one member or the result is not valid JSON.
std::string withApps(const std::string& rest) { return "{" + std::string(apps) + ", " + rest + "}"; }

TEST(Scenario, ReadsEveryFieldWithItsDefaults)
{
    ScenarioError error;
    auto s = parseScenario(withApps(R"("steps": [])"), error);
    ASSERT_TRUE(s) << error.pointer << ": " << error.expected;
    // With nothing under "screen" the defaults apply: 390 by 844 points at scale 3, which is 1170
    // by 2532 pixels and well under the limit on pixels.
    EXPECT_EQ(s->screen.width, 390);
    EXPECT_EQ(s->screen.height, 844);
    EXPECT_EQ(s->screen.scale, 3);
    EXPECT_EQ(s->screen.safeAreaTop, 47);
    EXPECT_EQ(s->screen.orientation, 1);
    EXPECT_FALSE(s->screen.reduceMotion);
    EXPECT_FALSE(s->screen.voiceOver);
    EXPECT_FALSE(s->remoteLog) << "no receiver named: the run picks one";
    EXPECT_FALSE(s->frontMost);
    EXPECT_FALSE(s->nowPlaying);
    EXPECT_TRUE(s->switcher.empty());
    ASSERT_EQ(s->apps.size(), 4u);
    ASSERT_TRUE(s->apps[0].color);
    // The middle pair of #3366CC, read as hexadecimal.
    EXPECT_EQ(s->apps[0].color->g, 0x66);
    EXPECT_FALSE(s->apps[1].color);
    EXPECT_FALSE(s->apps[1].dark) << "an application is light unless it says otherwise";
    EXPECT_TRUE(s->apps[2].dark);
    EXPECT_FALSE(s->apps[3].dark);

    // Uses each kind of step once, and swipes four times. The times fit together: the second step
    // is at 0.5, the advance of 1.5 brings the clock to 2.0, and the frame at 2.0 is just allowed,
    // because a time may equal the current one but not be earlier.
    auto full = parseScenario(withApps(R"(
        "screen": {"width": 320, "height": 568, "scale": 2, "safeAreaTop": 20, "orientation": 3,
                   "reduceMotion": true, "voiceOver": true},
        "defaults": {"dr.tavisk.nimbrelprefs": {"isEnabled": false, "count": 3, "ratio": 0.5, "name": "x"}},
        "switcher": [["com.example.mail"], [], ["com.example.notes", "com.example.mail"]],
        "frontMost": "com.example.mail", "nowPlaying": null, "remoteLog": "127.0.0.5",
        "steps": [
            {"swipe": "begin", "x": 195, "y": 800},
            {"at": 0.5, "swipe": "update", "x": 200, "y": 500, "peakSpeed": 1999.5},
            {"swipe": "end", "x": 200, "y": 500, "phase": 7},
            {"swipe": "update", "gesture": null},
            {"launch": "com.example.notes"}, {"home": true}, {"play": null}, {"delete": "com.example.mail"},
            {"orientation": 4}, {"post": "ShowNimbrelView"}, {"subtitle": null}, {"advance": 1.5},
            {"dump": "after"}, {"at": 2.0, "frame": "shot.png"}, {"tap": [10, 20]}
        ])"),
        error);
    ASSERT_TRUE(full) << error.pointer << ": " << error.expected;
    EXPECT_EQ(full->screen.scale, 2);
    EXPECT_TRUE(full->screen.reduceMotion);
    EXPECT_TRUE(full->screen.voiceOver);
    // Each preference keeps its JSON type: false is a bool, 3 a 64-bit integer and 0.5 a double.
    // std::get throws if the variant holds another type, so a 3 read as 3.0 would fail here.
    EXPECT_EQ(std::get<bool>(full->defaults["dr.tavisk.nimbrelprefs"]["isEnabled"]), false);
    EXPECT_EQ(std::get<std::int64_t>(full->defaults["dr.tavisk.nimbrelprefs"]["count"]), 3);
    EXPECT_EQ(std::get<double>(full->defaults["dr.tavisk.nimbrelprefs"]["ratio"]), 0.5);
    // The empty entry in the middle is kept, so the later ones do not move up.
    ASSERT_EQ(full->switcher.size(), 3u);
    EXPECT_TRUE(full->switcher[1].empty());
    // Each action is read as its own kind of step.
    const StepKind kinds[] = { StepKind::Swipe, StepKind::Swipe, StepKind::Swipe, StepKind::Swipe, StepKind::Launch, StepKind::Home,
        StepKind::Play, StepKind::Delete, StepKind::Orientation, StepKind::Post, StepKind::Subtitle, StepKind::Advance, StepKind::Dump,
        StepKind::Frame, StepKind::Tap };
    // Must stop the test when the counts differ, because the loop and the checks below index steps
    // by position.
    ASSERT_EQ(full->steps.size(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i)
        EXPECT_EQ(full->steps[i].kind, kinds[i]) << "step " << i;
    EXPECT_EQ(full->steps[2].stage, SwipeStage::End);
    EXPECT_EQ(full->steps[0].phase, 1u) << "begin's phase is 1 unless given";
    // An update that names no phase gets 2.
    EXPECT_EQ(full->steps[1].phase, 2u);
    EXPECT_EQ(full->steps[1].peakSpeed, 1999.5);
    EXPECT_EQ(*full->steps[1].at, 0.5);
    EXPECT_EQ(full->steps[2].phase, 7u) << "a given phase wins";
    // Comes from "gesture": null, which takes the place of a position; giving x as well is refused
    // in the table of invalid files.
    EXPECT_TRUE(full->steps[3].nullGesture);
    EXPECT_FALSE(full->steps[6].bundleID) << "play null: nothing plays";
    EXPECT_EQ(full->steps[11].seconds, 1.5);
    EXPECT_EQ(full->steps[13].text, "shot.png");
    // The array of a tap is taken as x, then y.
    EXPECT_EQ(full->steps[14].x, 10);
    EXPECT_EQ(full->steps[14].y, 20);
}

TEST(Scenario, RefusesInvalidFilesWithThePlaceAndWhatWasExpected)
{
    struct Case {
        const char* what;
        std::string json;
        // A JSON Pointer, with array entries counted from 0: /steps/1/at is the time of the second
        // step. An empty pointer means the whole text. A slash inside a key is written ~1, so the
        // suite "../x" appears as /defaults/..~1x.
        const char* pointer;
        // Only the beginning of the phrase, so a case can leave out details that follow it, such
        // as the upper limit after "a number from 0".
        const char* expectedStart;
    };
    // Some numbers to follow. The oversized screen keeps each side within 4096, but at scale 4 it
    // is 16384 by 16384, or 268435456 pixels, against 16777216 allowed; so the error names /screen
    // and not one side. In the "caf\xe9" text, counted from 1, \xe9 is byte 25; byte 26 is the
    // quote after it, where UTF-8 needs a continuation byte. After an advance of 3, a step at 2.5
    // lies in the past.
    Case cases[] = {
        { "not JSON", "{\"steps\": [", "", "valid JSON" },
        { "empty file", "", "", "valid JSON" },
        { "not UTF-8", "{\"steps\": [{\"post\": \"\xff\xfe\"}]}", "", "valid JSON" },
        { "root not an object", "[1, 2]", "", "an object" },
        { "steps missing", withApps("\"screen\": {}"), "/steps", "an array of steps" },
        { "steps not an array", withApps("\"steps\": 3"), "/steps", "an array of steps" },
        { "wrong type for x", withApps(R"("steps": [{"swipe": "begin", "x": "left", "y": 3}])"), "/steps/0/x", "a number" },
        { "x missing", withApps(R"("steps": [{"swipe": "begin", "y": 3}])"), "/steps/0/x", "a number" },
        { "unknown swipe stage", withApps(R"("steps": [{"swipe": "middle", "x": 1, "y": 3}])"), "/steps/0/swipe", "begin, update or end" },
        { "unknown step", withApps(R"("steps": [{"home": true}, {"jump": 3}])"), "/steps/1", "a step with one action" },
        { "two actions", withApps(R"("steps": [{"home": true, "dump": "x"}])"), "/steps/0", "one action" },
        { "unknown field in a step", withApps(R"("steps": [{"launch": "com.example.mail", "when": 3}])"), "/steps/0/when",
            "no field of this name" },
        { "unknown application", withApps(R"("steps": [{"launch": "com.example.nope"}])"), "/steps/0/launch",
            "the bundle identifier of an application in /apps" },
        { "unknown application in switcher", withApps(R"("switcher": [["com.example.nope"]], "steps": [])"), "/switcher/0/0",
            "the bundle identifier" },
        { "unknown front-most", withApps(R"("frontMost": "x", "steps": [])"), "/frontMost", "the bundle identifier" },
        { "time going back", withApps(R"("steps": [{"at": 2, "home": true}, {"at": 1, "home": true}])"), "/steps/1/at",
            "a time no earlier than the current 2 seconds" },
        { "time going back after an advance", withApps(R"("steps": [{"advance": 3}, {"at": 2.5, "home": true}])"), "/steps/1/at",
            "a time no earlier" },
        { "negative advance", withApps(R"("steps": [{"advance": -1}])"), "/steps/0/advance", "a number from 0" },
        { "huge advance", withApps(R"("steps": [{"advance": 1e308}])"), "/steps/0/advance", "a number from 0" },
        { "huge screen", withApps(R"("screen": {"width": 1e9}, "steps": [])"), "/screen/width", "a number from 0 to 4096" },
        { "reduce motion as a number", withApps(R"("screen": {"reduceMotion": 1}, "steps": [])"), "/screen/reduceMotion", "true or false" },
        { "screen reader as a string", withApps(R"("screen": {"voiceOver": "yes"}, "steps": [])"), "/screen/voiceOver", "true or false" },
        { "zero scale", withApps(R"("screen": {"scale": 0}, "steps": [])"), "/screen/scale", "a number greater than 0" },
        { "negative phase", withApps(R"("steps": [{"swipe": "end", "x": 1, "y": 1, "phase": -3}])"), "/steps/0/phase",
            "a non-negative integer" },
        { "frame with a folder", withApps(R"("steps": [{"frame": "../outside.png"}])"), "/steps/0/frame",
            "a plain file name ending in .png" },
        { "frame without .png", withApps(R"("steps": [{"frame": "shot.jpg"}])"), "/steps/0/frame", "a plain file name ending in .png" },
        { "bad colour", R"({"apps": [{"bundleID": "a", "name": "A", "color": "blue"}], "steps": []})", "/apps/0/color",
            "a colour #RRGGBB" },
        { "application appearance of another name", R"({"apps": [{"bundleID": "a", "name": "A", "appearance": "dim"}], "steps": []})",
            "/apps/0/appearance", "\"light\" or \"dark\"" },
        { "application appearance as a boolean", R"({"apps": [{"bundleID": "a", "name": "A", "appearance": true}], "steps": []})",
            "/apps/0/appearance", "a string" },
        { "duplicate application", R"({"apps": [{"bundleID": "a", "name": "A"}, {"bundleID": "a", "name": "B"}], "steps": []})",
            "/apps/1/bundleID", "a bundle identifier not used" },
        { "bad remote log address", withApps(R"("remoteLog": "256.1.1.1", "steps": [])"), "/remoteLog", "an IPv4 address" },
        { "suite name with a folder", withApps(R"("defaults": {"../x": {}}, "steps": [])"), "/defaults/..~1x",
            "a suite name that is a plain file name" },
        { "preference of an unusable type", withApps(R"("defaults": {"s": {"k": [1]}}, "steps": [])"), "/defaults/s/k",
            "true, false, a number or a string" },
        { "home false", withApps(R"("steps": [{"home": false}])"), "/steps/0/home", "true" },
        { "null gesture with a position", withApps(R"("steps": [{"swipe": "update", "gesture": null, "x": 1}])"), "/steps/0/x", "nothing" },
        { "U+0000 in a suite name", withApps(R"("defaults": {"s\u0000": {}}, "steps": [])"), "/defaults",
            "a string without U+0000 (suite names)" },
        { "U+0000 in a preference key", withApps(R"("defaults": {"s": {"k\u0000x": 1}}, "steps": [])"), "/defaults/s",
            "a string without U+0000 (preference keys)" },
        { "U+0000 in a preference value", withApps(R"("defaults": {"s": {"k": "a\u0000b"}}, "steps": [])"), "/defaults/s/k",
            "a string without U+0000" },
        { "U+0000 in a bundle identifier", R"({"apps": [{"bundleID": "a\u0000x", "name": "A"}], "steps": []})", "/apps/0/bundleID",
            "a string without U+0000" },
        { "U+0000 in a notification name", withApps(R"("steps": [{"post": "N\u0000"}])"), "/steps/0/post", "a string without U+0000" },
        { "unknown top-level field", withApps(R"("stepz": [], "steps": [])"), "/stepz", "no field of this name" },
        // A key given twice would be taken silently, the last one winning.
        { "steps twice", withApps(R"("steps": [{"post": "a"}], "steps": [])"), "/steps", "each key once in an object" },
        { "an action twice", withApps(R"("steps": [{"home": true}, {"dump": "a", "dump": "b"}])"), "/steps/1/dump",
            "each key once in an object" },
        { "a key twice inside a nested array",
            withApps(R"("switcher": [[], []], "steps": [{"tap": [1, 2]}, {"at": 1, "at": 2, "home": true}])"), "/steps/1/at",
            "each key once in an object" },
        { "a preference twice", withApps(R"("defaults": {"a/b": {}, "s": {"k": 1, "k": 2}}, "steps": [])"), "/defaults/s/k",
            "each key once in an object" },
        { "a key twice with a slash in its name", R"({"defaults": {"a/b": {}, "a/b": {}}, "steps": []})", "/defaults/a~1b",
            "each key once in an object" },
        { "bytes that are not UTF-8", "{\"steps\": [{\"post\": \"caf\xe9\"}]}", "", "valid JSON (a byte that is not UTF-8 at byte 26)" },
        // A replay listens on this machine only: a receiver elsewhere would send the extension's
        // lines off the machine and leave the run deaf.
        { "broadcast receiver", withApps(R"("remoteLog": "255.255.255.255", "steps": [])"), "/remoteLog", "a loopback IPv4 address" },
        { "multicast receiver", withApps(R"("remoteLog": "224.0.0.1", "steps": [])"), "/remoteLog", "a loopback IPv4 address" },
        { "receiver off the machine", withApps(R"("remoteLog": "1.2.3.4", "steps": [])"), "/remoteLog", "a loopback IPv4 address" },
        { "receiver of any address", withApps(R"("remoteLog": "0.0.0.0", "steps": [])"), "/remoteLog", "a loopback IPv4 address" },
        { "suite's receiver off the machine",
            withApps(R"("defaults": {"dr.tavisk.nimbrelprefs": {"RemoteLogHost": "1.2.3.4"}}, "steps": [])"),
            "/defaults/dr.tavisk.nimbrelprefs/RemoteLogHost", "a loopback IPv4 address" },
        { "suite's receiver of any address",
            withApps(R"("defaults": {"dr.tavisk.nimbrelprefs": {"RemoteLogHost": "0.0.0.0"}}, "steps": [])"),
            "/defaults/dr.tavisk.nimbrelprefs/RemoteLogHost", "a loopback IPv4 address" },
        { "screen of too many pixels", withApps(R"("screen": {"width": 4096, "height": 4096, "scale": 4}, "steps": [])"), "/screen",
            "a screen of at most 16777216 pixels" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a pointer left by the case before cannot satisfy the checks.
        ScenarioError error;
        EXPECT_FALSE(parseScenario(c.json, error));
        EXPECT_EQ(error.pointer, c.pointer);
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // phrase begins with the expected words.
        EXPECT_EQ(error.expected.rfind(c.expectedStart, 0), 0u) << "got: " << error.expected;
    }
}

// Any address of 127.0.0.0/8 is this machine; a suite's receiver that is not an address at all
// makes the extension fall back to 127.0.0.1, so it is taken too.
TEST(Scenario, TakesReceiversOnThisMachine)
{
    for (const char* json : {
             R"({"remoteLog": "127.0.0.1", "steps": []})",
             R"({"remoteLog": "127.200.3.4", "steps": []})",
             R"({"defaults": {"dr.tavisk.nimbrelprefs": {"RemoteLogHost": "127.9.9.9"}}, "steps": []})",
             R"({"defaults": {"dr.tavisk.nimbrelprefs": {"RemoteLogHost": "receiver.example"}}, "steps": []})",
             R"({"defaults": {"other.suite": {"RemoteLogHost": "1.2.3.4"}}, "steps": []})",
         }) {
        SCOPED_TRACE(json);
        ScenarioError error;
        EXPECT_TRUE(parseScenario(json, error)) << error.pointer << ": " << error.expected;
    }
}

// What cannot be read at all is told apart from what was read and is not valid, and neither a
// pipe without a writer nor an endless device is waited on or read.
TEST(Scenario, FileErrorsAreOneLineNamingTheFile)
{
    support::TemporaryFolder folder;
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a reader that simply opened the path would hang the test.
    fs::path pipe = folder.path() / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::path huge = folder.path() / "huge.json";
    support::writeFile(huge, "");
    // Gives the file its size without writing the content. The limit is 8 * 1024 * 1024 = 8388608
    // bytes, and one more byte, 8388609, is the smallest size that must be refused.
    fs::resize_file(huge, largestScenarioFile + 1);
    // Reads without trouble and fails in parsing, so its message shows the full form: the file,
    // the pointer, then what was expected.
    fs::path duplicate = folder.path() / "duplicate.json";
    support::writeFile(duplicate, R"({"steps": [{"post": "a"}], "steps": []})");
    struct Case {
        std::string path;
        // Unreadable covers a path that does not exist or is not a regular file. Invalid covers a
        // file that can be read but is refused for its size or its content.
        ScenarioFileFailure failure;
        std::string line;
    };
    // The messages are compared whole. The file that is too large has no single place to point to,
    // so its message shows "/" for the whole scenario.
    Case cases[] = {
        { "/nonexistent/scenario.json", ScenarioFileFailure::Unreadable,
            "/nonexistent/scenario.json: cannot be read (there is no such file)" },
        { folder.path().string(), ScenarioFileFailure::Unreadable,
            folder.path().string() + ": expected a scenario file, found a directory" },
        { pipe.string(), ScenarioFileFailure::Unreadable, pipe.string() + ": expected a scenario file, found a pipe" },
        { "/dev/zero", ScenarioFileFailure::Unreadable, "/dev/zero: expected a scenario file, found a device" },
        { huge.string(), ScenarioFileFailure::Invalid,
            huge.string() + ": /: expected a scenario of at most 8388608 bytes (the file has 8388609)" },
        { duplicate.string(), ScenarioFileFailure::Invalid,
            duplicate.string() + ": /steps: expected each key once in an object (this one is given again)" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string message;
        // Starts as the opposite of the expected value, so the comparison below passes only if
        // readScenarioFile really sets it.
        ScenarioFileFailure failure
            = c.failure == ScenarioFileFailure::Invalid ? ScenarioFileFailure::Unreadable : ScenarioFileFailure::Invalid;
        EXPECT_FALSE(readScenarioFile(c.path, message, &failure));
        EXPECT_EQ(message, c.line);
        EXPECT_EQ(failure, c.failure);
    }
}

}
