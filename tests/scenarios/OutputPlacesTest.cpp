#include "SbsimProcess.h"

#include <gtest/gtest.h>

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

// A folder named for the frames is made as the demo's is; a trace or a frame that cannot be
// written fails with one line that gives the system's reason.
TEST(OutputPlaces, TheFramesFolderIsMadeAndAWriteThatFailsSaysWhy)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    fs::path notAFolder = folder.path() / "plain-file";
    support::writeFile(notAFolder, "x");
    // No receiver named: each run picks a free one, so that these runs meet no other test's.
    std::string scenario = (folder.path() / "scenario.json").string();
    support::writeFile(scenario, R"({"apps": [{"bundleID": "com.example.mail", "name": "Mail"}], "steps": [{"frame": "home.png"}]})");
    std::string trace = (folder.path() / "trace.jsonl").string();

    SbsimResult made
        = runSbsim({ "run", scenario, "--root", root.string(), "--trace", trace, "--frames", (folder.path() / "new/frames").string() });
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(folder.path() / "new/frames/home.png")) << "the frame step wrote into the folder made for it";

    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        { { "--trace", "/dev/full" }, "sbsim run: the trace could not be written completely: No space left on device" },
        { { "--trace", (folder.path() / "gone/trace.jsonl").string() },
            "sbsim run: cannot write the trace to " + (folder.path() / "gone/trace.jsonl").string() + ": No such file or directory" },
        { { "--trace", trace, "--frames", (notAFolder / "frames").string() },
            "sbsim run: cannot make the folder " + (notAFolder / "frames").string() + ": Not a directory" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> args { "run", scenario, "--root", root.string() };
        args.insert(args.end(), c.args.begin(), c.args.end());
        SbsimResult result = runSbsim(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(withoutSharedNetworkNotice(result.err), c.line + "\n");
    }
}

}
