// `sbsim window`'s command line: what is refused before any window opens, and a window that
// cannot open is a failure, not a session.

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace windowtest;

TEST(WindowCommand, WrongCommandLinesAreRefusedWithStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        { { "--scale", "0" }, "sbsim window: --scale takes a number above 0 and at most 8, not \"0\"" },
        { { "--scale", "2x" }, "sbsim window: --scale takes a number above 0 and at most 8, not \"2x\"" },
        { { "--scale", "nan" }, "sbsim window: --scale takes a number above 0 and at most 8, not \"nan\"" },
        { { "--trace" }, "sbsim window: --trace needs a value: OUT" },
        { { "--fast" }, "sbsim window: unknown option \"--fast\"" },
        { { "a.json", "b.json" }, "sbsim window: unexpected argument \"b.json\"" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args { SBSIM_PATH, "window" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.says);
        ProcessResult result = runProgram(args, { { "SDL_VIDEODRIVER", "dummy" } });
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    // A scenario that cannot be read at all has a status of its own.
    ProcessResult missing = runProgram({ SBSIM_PATH, "window", "/nonexistent/scenario.json" }, { { "SDL_VIDEODRIVER", "dummy" } });
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.err, "sbsim window: /nonexistent/scenario.json: cannot be read (there is no such file)\n");
}

TEST(WindowCommand, AWindowThatCannotOpenFailsWithStatusOne)
{
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    makeNimbrelRoot(root);
    // A receiver address of its own, so that the failure is the window's and no other test's
    // listener is in the way.
    std::filesystem::path scenario = folder.path() / "scenario.json";
    writeFile(scenario, R"({"apps": [{"bundleID": "com.example.mail", "name": "Mail"}], "remoteLog": "127.0.0.74", "steps": []})");
    ProcessResult result
        = runProgram({ SBSIM_PATH, "window", scenario.string(), "--root", root.string() }, { { "SDL_VIDEODRIVER", "no-such-driver" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot start SDL's video"), std::string::npos) << result.err;
}

// The window plays on the person's suites and sends where they say; where it cannot listen it
// says so once. 0.0.0.0 is not listened on, and the extension sends nothing before the steps,
// so nothing reaches anyone else's receiver.
TEST(WindowCommand, AReceiverItCannotListenOnIsNamedOnce)
{
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    makeNimbrelRoot(root);
    ProcessResult stored = runProgram(
        { SBSIM_PATH, "--root", root.string(), "defaults", "write", "dr.tavisk.nimbrelprefs", "RemoteLogHost", "-string", "0.0.0.0" });
    ASSERT_EQ(stored.status, 0) << stored.err;
    std::filesystem::path scenario = folder.path() / "scenario.json";
    writeFile(scenario, R"({"apps": [{"bundleID": "com.example.mail", "name": "Mail"}], "steps": []})");
    ProcessResult result
        = runProgram({ SBSIM_PATH, "window", scenario.string(), "--root", root.string() }, { { "SDL_VIDEODRIVER", "no-such-driver" } });
    EXPECT_EQ(result.status, 1);
    std::string line = "sbsim window: the remote log goes to 0.0.0.0, where the window cannot listen; its lines are not in the trace\n";
    EXPECT_EQ(result.err.rfind(line, 0), 0u) << result.err;
    EXPECT_EQ(result.err.find(line, 1), std::string::npos) << "said once";
}

// Without a display and without a driver the person chose, SDL would fall back to one that
// draws nowhere and the window would run unseen for ever: it says so and exits instead.
TEST(WindowCommand, WithoutADisplayTheWindowSaysSoAndExitsOne)
{
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    makeNimbrelRoot(root);
    std::filesystem::path trace = folder.path() / "trace.jsonl";
    ProcessResult result
        = runProgram({ "/usr/bin/timeout", "-s", "KILL", "20", SBSIM_PATH, "window", "--root", root.string(), "--trace", trace.string() },
            { { "DISPLAY", "" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" } });
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "sbsim window: no display: set DISPLAY or run it under Xvfb (xvfb-run -a sbsim window ...)\n");
    // Said before the extension loads or the trace is begun: no trace, and no safe-mode marker
    // was ever taken in the root.
    EXPECT_FALSE(std::filesystem::exists(trace));
    for (auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().rfind(".sbsim-", 0), std::string::npos) << entry.path();
}

// A display that is named but cannot be reached is said in one line of ours, before the
// extension loads, and nothing of SDL's own probing reaches the person.
TEST(WindowCommand, ADisplayThatCannotBeReachedIsSaidInOneLine)
{
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    makeNimbrelRoot(root);
    ProcessResult result = runProgram({ "/usr/bin/timeout", "-s", "KILL", "20", SBSIM_PATH, "window", "--root", root.string() },
        { { "DISPLAY", ":nimbrel-no-such-display" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" }, { "XDG_RUNTIME_DIR", "" },
            { "LSAN_OPTIONS", "print_suppressions=0" } });
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.rfind("sbsim window: cannot reach the display :nimbrel-no-such-display (", 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    for (auto& entry : std::filesystem::directory_iterator(root))
        EXPECT_EQ(entry.path().filename().string().rfind(".sbsim-", 0), std::string::npos) << entry.path();
}

// A mistyped --root is refused before any window opens, as run refuses it.
TEST(WindowCommand, AFolderThatIsNotARootIsRefused)
{
    TemporaryFolder folder;
    ProcessResult result
        = runProgram({ SBSIM_PATH, "window", "--root", (folder.path() / "typo").string() }, { { "SDL_VIDEODRIVER", "dummy" } });
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("is not a simulator root"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "typo"));
}
