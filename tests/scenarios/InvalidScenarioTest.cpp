/*
 * Gives sbsim scenarios and command lines that it must refuse, and checks the status, the message
 * and the absence of output, then asks for help in its different spellings. Each test walks a
 * table of cases and calls runSbsim for each. Status 2 stands for a mistake in the scenario or the
 * command line, status 4 for a scenario file that cannot be read. The help test belongs to the
 * suite CommandLine, a name that CommandLineTest.cpp uses as well, so a new test there needs a
 * name not taken in either.
 */
#include "SbsimProcess.h"

#include <gtest/gtest.h>

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

// A file that is not a valid scenario is refused before anything runs: exit status 2, one
// line naming the file, the JSON pointer of the place and what was expected there, and
// nothing written (no trace, no frames, no preferences).
TEST(InvalidScenario, IsRefusedWithOneLineAndStatusTwoAndNothingWritten)
{
    // The loop joins these into "sbsim run: FILE: PLACE: expected EXPECTED", so place and expected
    // carry neither the colons nor the word "expected".
    struct Case {
        const char* file;
        const char* place;
        const char* expected;
    };
    // The place is where the fault lies, even if nothing is there: a missing array of steps is
    // reported at /steps, and text that does not parse as JSON at the root, written "/". An index
    // counts from 0, so /steps/1/advance is in the second step.
    Case cases[] = {
        { "wrong-type.json", "/steps/1/advance", "a number (seconds)" },
        { "unknown-step.json", "/steps/0",
            "a step with one action: swipe, launch, home, play, delete, orientation, post, subtitle, tap, advance, dump or frame" },
        { "unknown-app.json", "/steps/0/launch",
            "the bundle identifier of an application in /apps (\"com.example.ghost\" is not installed)" },
        { "time-goes-back.json", "/steps/1/at", "a time no earlier than the current 2 seconds" },
        { "not-json.json", "/", "valid JSON (a syntax error at byte 13)" },
        { "no-steps.json", "/steps", "an array of steps (the field is required)" },
        { "unknown-field.json", "/frames",
            "no field of this name (known fields: screen, defaults, apps, switcher, frontMost, nowPlaying, remoteLog, steps)" },
        { "bad-colour.json", "/apps/0/color", "a colour #RRGGBB" },
        { "bad-swipe-with-defaults.json", "/steps/1/swipe", "begin, update or end" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new folder for each case, so that a file left by one cannot be blamed on the next.
        TemporaryFolder folder;
        fs::path root = folder.path() / "root";
        makeRoot(root, true);
        fs::path trace = folder.path() / "trace.jsonl";
        fs::path frames = folder.path() / "frames";
        // Made beforehand, because is_empty throws for a folder that does not exist. The
        // Preferences folder checked below comes from makeRoot for the same use.
        fs::create_directories(frames);
        std::string file = (fs::path(SCENARIOS_DIR) / "invalid" / c.file).string();

        SbsimResult result = runSbsim({ "run", file, "--trace", trace.string(), "--frames", frames.string(), "--root", root.string() });
        EXPECT_EQ(result.status, 2);
        // Compares all of standard error, so a notice or a second message beside the expected line
        // fails the case.
        EXPECT_EQ(result.err, "sbsim run: " + file + ": " + c.place + ": expected " + c.expected + "\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(trace)) << "no trace is written for an invalid file";
        EXPECT_TRUE(fs::is_empty(frames));
        EXPECT_TRUE(fs::is_empty(root / "Library" / "Preferences")) << "no preference suite is stored";
    }
}

// Two kinds of refusal: a well-formed command whose file is missing gives 4, and a command line
// that is wrong in itself gives 2.
TEST(InvalidScenario, AMissingFileAndABadCommandLineAreRefusedToo)
{
    TemporaryFolder folder;
    // The name lies in a folder made just now, so it is sure not to exist.
    std::string missing = (folder.path() / "nowhere.json").string();
    SbsimResult gone = runSbsim({ "run", missing });
    EXPECT_EQ(gone.status, 4) << "a file that cannot be read is told apart from one that is not valid";
    EXPECT_EQ(gone.err, "sbsim run: " + missing + ": cannot be read (there is no such file)\n");

    struct Case {
        std::vector<std::string> args;
        const char* firstLine;
    };
    // The test makes no a.json or b.json. Getting 2 rather than 4 for them shows that the
    // arguments are judged before the file is opened.
    Case cases[] = {
        { { "run" }, "sbsim run: a scenario file is needed (sbsim run --help says how it is used)" },
        { { "run", "a.json", "--trace" }, "sbsim run: --trace needs a value: OUT (sbsim run --help says how it is used)" },
        { { "run", "a.json", "--speed" }, "sbsim run: unknown option \"--speed\" (sbsim run --help says how it is used)" },
        { { "run", "a.json", "b.json" }, "sbsim run: unexpected argument \"b.json\" (sbsim run --help says how it is used)" },
        // The same mistake gets the same line from every command.
        { { "demo", "--out" }, "sbsim demo: --out needs a value: DIR (sbsim demo --help says how it is used)" },
        { { "window", "--trace" }, "sbsim window: --trace needs a value: OUT (sbsim window --help says how it is used)" },
        { { "frobnicate" }, "sbsim: unknown command \"frobnicate\" (sbsim --help lists the commands)" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        SbsimResult result = runSbsim(c.args);
        EXPECT_EQ(result.status, 2);
        // Only the first line is compared. Without a newline, find gives npos and substr returns
        // the whole text, so the comparison still works.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.firstLine);
        EXPECT_EQ(result.out, "");
    }
}

// Every command says what it does and its options on standard output, and exits 0.
TEST(CommandLine, EveryCommandAnswersHelp)
{
    // Both strings are searched for anywhere in the output; the rest of the help text may change
    // freely.
    struct Case {
        std::vector<std::string> args;
        const char* usage;
        const char* mentions;
    };
    // Each command is asked in both ways, "run --help" and "help run". The usage line must be the
    // same, while the second string usually differs, so that the pair covers more of the text.
    const Case cases[] = {
        { { "--help" }, "Usage: sbsim [--root DIR] COMMAND [OPTIONS] [ARGUMENTS]", "Exit status (every command):" },
        { { "help" }, "Usage: sbsim [--root DIR] COMMAND [OPTIONS] [ARGUMENTS]", "defaults" },
        { { "run", "--help" }, "Usage: sbsim run [OPTIONS] FILE", "--clear-safe-mode" },
        { { "help", "run" }, "Usage: sbsim run [OPTIONS] FILE", "3  every step ran in safe mode" },
        { { "demo", "--help" }, "Usage: sbsim demo [OPTIONS]", "--out" },
        { { "help", "demo" }, "Usage: sbsim demo [OPTIONS]", "did not load enabled" },
        { { "window", "--help" }, "Usage: sbsim window [OPTIONS] [SCENARIO]", "--play" },
        { { "help", "window" }, "Usage: sbsim window [OPTIONS] [SCENARIO]", "no display" },
        { { "defaults", "--help" }, "Usage: sbsim defaults [--root DIR] read SUITE [KEY]", "-bool YES|NO" },
        { { "help", "defaults" }, "Usage: sbsim defaults [--root DIR] read SUITE [KEY]", "-bool YES|NO" },
    };
    for (auto& c : cases) {
        // A case of one word has no args[1], so the second word is joined on only when it is
        // there.
        SCOPED_TRACE(c.args.size() == 1 ? c.args[0] : c.args[0] + " " + c.args[1]);
        SbsimResult result = runSbsim(c.args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find(c.usage), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(c.mentions), std::string::npos) << result.out;
    }
    SbsimResult version = runSbsim({ "--version" });
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(version.out.rfind("sbsim ", 0), 0u) << version.out;
    // Asking help about a command that does not exist is a usage mistake: it gives 2 and not the 0
    // of the other help calls.
    SbsimResult unknown = runSbsim({ "help", "frobnicate" });
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "sbsim help: no command \"frobnicate\" (sbsim --help lists the commands)\n");
}

}
