// Bad input for every command of sbsim: each case is refused with one clear line on standard
// error and a non-zero exit status, and leaves the root and the output places as they were.

#include "SbsimProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

namespace {

using namespace scenarios;
using support::snapshot;
namespace fs = std::filesystem;

// Without a newline, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Counts newline characters, so text after the last newline is not counted: "a\nb" has one line
// here and an empty string none.
std::size_t lineCount(const std::string& text)
{
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// Makes a loopback address from the low 16 bits of the process id, so that test processes running
// side by side, whose ids differ in those bits, name different receivers. Process 4660 is 0x1234,
// which gives 18 and 52 as the last two parts.
std::string ownReceiver()
{
    unsigned pid = static_cast<unsigned>(getpid());
    return "127.64." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
}

class BadInput : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_folder.path() / "root";
        makeRoot(m_root, true);
        m_bare = m_folder.path() / "bare";
        fs::create_directories(m_bare);
        fs::create_directories(dir("a-folder.json"));
        writeFile(dir("good.json"), R"({"remoteLog": ")" + ownReceiver() + R"(", "steps": [{"post": "Fine"}]})");
        writeFile(dir("empty.json"), "");
        writeFile(dir("truncated.json"), R"({"steps": [{"swipe": "begin", "x": 1)");
        writeFile(dir("wrong-type.json"), R"({"steps": [{"swipe": "begin", "x": "left", "y": 2}]})");
        writeFile(dir("steps-not-array.json"), R"({"steps": {"post": "x"}})");
        writeFile(dir("unknown-step.json"), R"({"steps": [{"teleport": true}]})");
        writeFile(dir("unknown-app.json"), R"({"steps": [{"delete": "com.example.ghost"}]})");
        writeFile(dir("time-back.json"), R"({"steps": [{"advance": 3}, {"at": 1, "home": true}]})");
        writeFile(dir("huge-number.json"), R"({"steps": [{"at": 1e400, "home": true}]})");
        writeFile(dir("huge-advance.json"), R"({"steps": [{"advance": 1e308}]})");
        writeFile(dir("huge-integer.json"), R"({"steps": [{"orientation": 123456789012345678901234567890}]})");
        writeFile(dir("huge-screen.json"), R"({"screen": {"width": 1e300}, "steps": []})");
        writeFile(dir("not-utf8.json"), "{\"steps\": [{\"post\": \"caf\xe9\"}]}");
        writeFile(dir("not-an-object.json"), "[1, 2, 3]");
        writeFile(dir("nul-bytes.json"), std::string("{\"steps\": [\0]}", 14));
        writeFile(m_root / "Library" / "Preferences" / "dr.tavisk.nimbrelprefs.plist", "this is not a property list");
    }

    fs::path dir(const std::string& name) const { return m_folder.path() / name; }

    TemporaryFolder m_folder;
    fs::path m_root;
    fs::path m_bare;
};

TEST_F(BadInput, RunRefusesEachWithOneLineAndWritesNothing)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    std::string f = m_folder.path().string() + "/";
    std::string trace = f + "trace.jsonl";
    std::string root = m_root.string();
    Case cases[] = {
        { "missing file", { "run", f + "nowhere.json" }, 4, "sbsim run: " + f + "nowhere.json: cannot be read (there is no such file)" },
        { "directory as file", { "run", f + "a-folder.json" }, 4,
            "sbsim run: " + f + "a-folder.json: expected a scenario file, found a directory" },
        { "empty", { "run", f + "empty.json" }, 2, "sbsim run: " + f + "empty.json: /: expected valid JSON (a syntax error at byte 1)" },
        { "truncated", { "run", f + "truncated.json" }, 2,
            "sbsim run: " + f + "truncated.json: /: expected valid JSON (a syntax error at byte 37)" },
        { "wrong type", { "run", f + "wrong-type.json" }, 2,
            "sbsim run: " + f + "wrong-type.json: /steps/0/x: expected a number (window points)" },
        { "steps not an array", { "run", f + "steps-not-array.json" }, 2,
            "sbsim run: " + f + "steps-not-array.json: /steps: expected an array of steps" },
        { "unknown step", { "run", f + "unknown-step.json" }, 2,
            "sbsim run: " + f
                + "unknown-step.json: /steps/0: expected a step with one action: swipe, launch, home, play, delete, orientation, post, "
                  "subtitle, tap, advance, dump or frame" },
        { "unknown app", { "run", f + "unknown-app.json" }, 2,
            "sbsim run: " + f
                + "unknown-app.json: /steps/0/delete: expected the bundle identifier of an application in /apps (\"com.example.ghost\" is "
                  "not installed)" },
        { "time going back", { "run", f + "time-back.json" }, 2,
            "sbsim run: " + f + "time-back.json: /steps/1/at: expected a time no earlier than the current 3 seconds" },
        { "number beyond a double", { "run", f + "huge-number.json" }, 2,
            "sbsim run: " + f + "huge-number.json: /: expected valid JSON (a number too large for a double)" },
        { "huge advance", { "run", f + "huge-advance.json" }, 2,
            "sbsim run: " + f + "huge-advance.json: /steps/0/advance: expected a number from 0 to 1e+06 (seconds)" },
        { "huge integer", { "run", f + "huge-integer.json" }, 2,
            "sbsim run: " + f + "huge-integer.json: /steps/0/orientation: expected an integer (an interface orientation)" },
        { "huge screen", { "run", f + "huge-screen.json" }, 2,
            "sbsim run: " + f + "huge-screen.json: /screen/width: expected a number from 0 to 4096 (points)" },
        { "not UTF-8", { "run", f + "not-utf8.json" }, 2,
            "sbsim run: " + f + "not-utf8.json: /: expected valid JSON (a byte that is not UTF-8 at byte 26)" },
        { "not an object", { "run", f + "not-an-object.json" }, 2, "sbsim run: " + f + "not-an-object.json: /: expected an object" },
        { "NUL bytes", { "run", f + "nul-bytes.json" }, 2,
            "sbsim run: " + f + "nul-bytes.json: /: expected valid JSON (a syntax error at byte 12)" },
        { "root without the folders", { "run", f + "good.json", "--root", m_bare.string(), "--trace", trace }, 1,
            "sbsim run: " + m_bare.string() + " is not a simulator root (it has no Library/MobileSubstrate/DynamicLibraries folder)" },
        { "root that does not exist", { "run", f + "good.json", "--root", f + "no-root", "--trace", trace }, 1,
            "sbsim run: " + f + "no-root is not a simulator root (it has no Library/MobileSubstrate/DynamicLibraries folder)" },
        { "trace into a folder", { "run", f + "good.json", "--root", root, "--trace", f + "a-folder.json" }, 1,
            "sbsim run: cannot write the trace to " + f + "a-folder.json: Is a directory" },
        { "trace into a missing folder", { "run", f + "good.json", "--root", root, "--trace", f + "gone/trace.jsonl" }, 1,
            "sbsim run: cannot write the trace to " + f + "gone/trace.jsonl: No such file or directory" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rootBefore = snapshot(m_root);
        auto folderBefore = snapshot(m_folder.path());
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--root") == args.end()) {
            args.insert(args.end(), { "--root", root, "--trace", trace });
        }
        SbsimResult result = runSbsim(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.line + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(snapshot(m_root), rootBefore) << "the root is left as it was";
        EXPECT_EQ(snapshot(m_folder.path()), folderBefore) << "no trace, frame or folder is made";
    }
}

// A replay plays on preferences made from the scenario alone: a root's suite that is not a
// property list is neither read nor touched.
TEST_F(BadInput, RunLeavesAPreferenceFileThatIsNotAPlistAsItIs)
{
    // Placed beside the root and not in it, so the trace does not add a file to the root.
    std::string trace = (m_folder.path() / "trace.jsonl").string();
    fs::path suite = m_root / "Library" / "Preferences" / "dr.tavisk.nimbrelprefs.plist";
    SbsimResult result = runSbsim({ "run", dir("good.json").string(), "--root", m_root.string(), "--trace", trace });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(suite), "this is not a property list");
    // A run that stopped early could also leave the preference file alone; the event in the trace
    // shows that the run got as far as loading.
    EXPECT_NE(readFile(trace).find("\"event\":\"loaded\""), std::string::npos);
    EXPECT_TRUE(safeModeMarkers(m_root).empty()) << "a clean exit leaves no safe-mode marker";
}

TEST_F(BadInput, DefaultsRefusesEachWithOneLineAndLeavesTheSuites)
{
    fs::path preferences = m_root / "Library" / "Preferences";
    writeFile(preferences / "xml.plist", R"(<?xml version="1.0"?><plist version="1.0"><dict><key>a</key>)");
    writeFile(preferences / "binary.plist", std::string("bplist00\xd1\x01\x02\x51", 12));
    writeFile(preferences / "array.plist", R"(<?xml version="1.0"?><plist version="1.0"><array><true/></array></plist>)");
    writeFile(preferences / "bytes.plist", "\xff\xfe\x00\x01garbage");
    // A binary list whose one-byte key is not UTF-8: it would read, but writing it back made
    // a file that no longer read, so the whole suite was lost by one write.
    writeFile(preferences / "latin.plist",
        readFile(fs::path(NIMBREL_SOURCE_DIR) / "fuzz/corpus/preferences/regression-non-utf8-key-written-back.plist"));
    fs::create_directories(preferences / "folder.plist");

    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    std::string p = preferences.string() + "/";
    std::string notAPlist = " is not a property list with a dictionary at its root; it was left as it is";
    Case cases[] = {
        { "read truncated XML", { "defaults", "read", "xml" }, 1, "sbsim defaults: xml: " + p + "xml.plist" + notAPlist },
        { "write into truncated XML", { "defaults", "write", "xml", "k", "1" }, 1, "sbsim defaults: xml: " + p + "xml.plist" + notAPlist },
        { "read truncated binary", { "defaults", "read", "binary" }, 1, "sbsim defaults: binary: " + p + "binary.plist" + notAPlist },
        { "delete a key of truncated binary", { "defaults", "delete", "binary", "k" }, 1,
            "sbsim defaults: binary: " + p + "binary.plist" + notAPlist },
        { "read an array plist", { "defaults", "read", "array" }, 1, "sbsim defaults: array: " + p + "array.plist" + notAPlist },
        { "write into random bytes", { "defaults", "write", "bytes", "k", "-int", "3" }, 1,
            "sbsim defaults: bytes: " + p + "bytes.plist" + notAPlist },
        { "read a key that is not UTF-8", { "defaults", "read", "latin" }, 1, "sbsim defaults: latin: " + p + "latin.plist" + notAPlist },
        { "write beside a key that is not UTF-8", { "defaults", "write", "latin", "fuzzKey", "-int", "7" }, 1,
            "sbsim defaults: latin: " + p + "latin.plist" + notAPlist },
        { "a folder as the suite file", { "defaults", "read", "folder" }, 1,
            "sbsim defaults: folder: " + p + "folder.plist cannot be read; it was left as it is" },
        { "a missing suite", { "defaults", "read", "absent" }, 1,
            "sbsim defaults: the suite absent does not exist (no " + p + "absent.plist)" },
        { "a suite name with a path", { "defaults", "write", "../escape", "k", "1" }, 2,
            "sbsim defaults: \"../escape\" is not a suite name (a plain file name is expected)" },
        { "a huge integer", { "defaults", "write", "fresh", "k", "-int", "99999999999999999999" }, 2,
            "sbsim defaults: -int takes a whole number, not \"99999999999999999999\" (sbsim defaults --help says how it is used)" },
        { "an infinite float", { "defaults", "write", "fresh", "k", "-float", "1e999" }, 2,
            "sbsim defaults: -float takes a finite number, not \"1e999\" (sbsim defaults --help says how it is used)" },
        { "not-a-number float", { "defaults", "write", "fresh", "k", "-float", "nan" }, 2,
            "sbsim defaults: -float takes a finite number, not \"nan\" (sbsim defaults --help says how it is used)" },
        { "a non-UTF-8 key", { "defaults", "write", "fresh", "caf\xe9", "1" }, 2, "sbsim defaults: the key is not UTF-8 text" },
        { "a non-UTF-8 value", { "defaults", "write", "fresh", "k", "-string", "\xc3\x28" }, 2,
            "sbsim defaults: the value is not UTF-8 text" },
        { "a non-UTF-8 suite name", { "defaults", "write", "\xed\xa0\x80", "k", "1" }, 2,
            "sbsim defaults: the suite name is not UTF-8 text" },
        { "an unknown verb", { "defaults", "frobnicate", "fresh" }, 2,
            "sbsim defaults: unknown verb \"frobnicate\", not read, write or delete (sbsim defaults --help says how it is used)" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = snapshot(m_root);
        std::vector<std::string> args { "--root", m_root.string() };
        args.insert(args.end(), c.args.begin(), c.args.end());
        SbsimResult result = runSbsim(args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(firstLine(result.err), c.line);
        // A wrong value also shows the usage line after its own.
        EXPECT_LE(lineCount(result.err), 2u);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(snapshot(m_root), before) << "no suite is written, half-written or removed";
    }
}

// A folder without the loader's folder is a mistyped --root: every command refuses it with
// the same line, exit 1, and makes nothing in it.
TEST_F(BadInput, EveryCommandRefusesARootWithoutTheFoldersAlike)
{
    // Apart from the root, the arguments are in order: the scenario is the valid one and the
    // demo's output folder lies outside the bare root. The refusal can therefore be traced to the
    // root.
    const std::vector<std::vector<std::string>> commands {
        { "defaults", "read", "dr.tavisk.nimbrelprefs" },
        { "defaults", "write", "dr.tavisk.nimbrelprefs", "isEnabled", "-bool", "NO" },
        { "demo", "--out", dir("demo-out").string() },
        { "window", dir("good.json").string() },
    };
    for (auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        std::vector<std::string> args { "--root", m_bare.string() };
        args.insert(args.end(), command.begin(), command.end());
        SbsimResult result = runSbsim(args);
        EXPECT_EQ(result.status, 1);
        // The line differs between commands in its prefix alone, which is the command's own name.
        EXPECT_EQ(result.err,
            "sbsim " + command[0] + ": " + m_bare.string()
                + " is not a simulator root (it has no Library/MobileSubstrate/DynamicLibraries folder)\n");
        // Checked after every command, so a folder created on the way to the refusal is noticed.
        EXPECT_TRUE(fs::is_empty(m_bare));
    }
}

// A wrong option, a scenario that is not valid and an output that is a file are each refused
// with a line.
TEST_F(BadInput, DemoAndWindowRefuseBadArguments)
{
    for (std::string command : { "demo", "window" }) {
        SCOPED_TRACE(command);
        SbsimResult probe = runSbsim({ command, "--no-such-option" });
        EXPECT_EQ(probe.status, 2);
        EXPECT_NE(firstLine(probe.err), "");
        EXPECT_EQ(probe.out, "");
    }
    SbsimResult windowInvalid = runSbsim({ "window", dir("wrong-type.json").string() });
    EXPECT_EQ(windowInvalid.status, 2);
    EXPECT_EQ(windowInvalid.err, "sbsim window: " + dir("wrong-type.json").string() + ": /steps/0/x: expected a number (window points)\n");
    fs::path file = dir("a-file-as-out");
    writeFile(file, "keep");
    SbsimResult demoIntoFile = runSbsim({ "--root", m_root.string(), "demo", "--out", file.string() });
    EXPECT_NE(demoIntoFile.status, 0);
    EXPECT_EQ(lineCount(demoIntoFile.err), 1u) << demoIntoFile.err;
    EXPECT_EQ(readFile(file), "keep");
}

}
