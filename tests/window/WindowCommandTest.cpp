// `sbsim window`'s command line: what is refused before any window opens, and a window that
// cannot open is a failure, not a session.

#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace windowtest;

TEST(WindowCommand, WrongCommandLinesAreRefusedWithStatusTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        { { "--scale", "0" }, "--scale needs a number above 0" },
        { { "--scale", "2x" }, "--scale needs a number above 0" },
        { { "--scale", "nan" }, "--scale needs a number above 0" },
        { { "--trace" }, "--trace needs a value" },
        { { "--fast" }, "unknown option --fast" },
        { { "a.json", "b.json" }, "one scenario file" },
        { { "/nonexistent/scenario.json" }, "/nonexistent/scenario.json" },
    };
    for (const Case& c : cases) {
        std::vector<std::string> args { SBSIM_PATH, "window" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.says);
        ProcessResult result = runProgram(args, { { "SDL_VIDEODRIVER", "dummy" } });
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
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
