// legibility's command line: a wrong one is refused before anything is measured, with one line
// that names the program and what was wrong, and exit status 2.

#include <support/ChildProcess.h>
#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each case runs the real program as a child process, so the checks cover its exit status and both
// output streams as a caller would see them.
TEST(LegibilityCommandLine, RefusesJunkWithOneLineAndStatus2)
{
    support::TemporaryFolder folder;
    // The folder exists but nothing is created under this name, so the path is sure to be missing.
    // The string must outlive the table below, which keeps a bare pointer into it.
    const std::string missing = (folder.path() / "no-such-root").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Text the error must contain, so that the message points at the argument that was wrong.
        const char* says;
    };
    const Case cases[] = {
        { "an unknown option", { "--bogus" }, "--bogus" },
        { "an argument it takes none of", { "extra" }, "extra" },
        { "--root without its folder", { "--root" }, "--root" },
        { "--root naming no folder", { "--root", missing }, missing.c_str() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> command { LEGIBILITY_PATH };
        command.insert(command.end(), c.args.begin(), c.args.end());
        support::ProcessResult result = support::runProcess(command);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "") << "nothing measured";
        // Counting newlines rejects an empty message, an unterminated one and a second line such
        // as a usage text.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(result.err.rfind("legibility: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

TEST(LegibilityCommandLine, HelpSaysHowItIsUsed)
{
    support::ProcessResult result = support::runProcess({ LEGIBILITY_PATH, "--help" });
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("--root"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
}

}
