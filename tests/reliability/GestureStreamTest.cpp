// A long stream of random events, from a fixed seed, played in-process through the simulator
// with the real extension loaded: swipe begins, updates and ends with positions anywhere, any
// phase and peak speeds that include 0, 2000, huge and not-a-number values, null gestures,
// launches, deletions, music changes, orientation changes, posted notifications and clock
// advances. After every event the router's and the overlay's invariants are checked, and the
// sanitizers watch every read.

#include "GestureStreamChecker.h"

#include <support/TemporaryFolder.h>

#include <Simulator.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace reliability;

using TemporaryRoot = support::TemporaryFolder;

TEST(GestureStream, TwelveThousandRandomEventsKeepTheRouterAndOverlayInvariants)
{
    TemporaryRoot root;
    fs::path extension = stageExtension(root.path(), NIMBREL_EXTENSION_PATH);

    sbsim::Scenario scenario = streamScenario();
    // A receiver of this process's own, so that tests side by side never compete for one.
    unsigned pid = static_cast<unsigned>(getpid());
    scenario.remoteLog = "127.63." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);

    std::ofstream discard("/dev/null");
    GestureStreamChecker checker(scenario, root.path(), discard);
    std::string message;
    ASSERT_TRUE(checker.start(extension, message)) << message;

    StreamGenerator generator(0x5eed'2026'1218ull, scenario);
    constexpr int eventCount = 12000;
    for (int i = 0; i < eventCount; ++i) {
        sbsim::Step step = generator.next();
        std::string failure = checker.play(step);
        ASSERT_EQ(failure, "") << "event " << i << " (" << describe(step) << ")";
    }
    // The stream really went through the overlay: it was filled, shown and hidden many times.
    EXPECT_GT(checker.populations(), 500u);
    EXPECT_GT(checker.hiddenChecks(), 200u);
    EXPECT_GT(checker.shownSeen(), 100u);
}

}
