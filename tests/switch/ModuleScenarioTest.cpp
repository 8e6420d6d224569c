// The module as a whole: with its setting off it changes nothing of SpringBoard, and it
// exports exactly its own names.

#include "ScenarioApplications.h"
#include "SwitchTrace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

// "isEnabled" stored as false or as the number 0: nothing is added or replaced. SpringBoard's
// own gesture callbacks see every event, fast and slow; the extension posts nothing and sends
// no line; nothing is pruned at start, and the two requests posted by hand do nothing; the
// subtitle is SpringBoard's own; the overlay is never built.
class Disabled : public ::testing::TestWithParam<const char*> { };

TEST_P(Disabled, TheExtensionChangesNothing)
{
    Trace trace = playScenario(GetParam());
    auto loaded = trace.named("loaded");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]["enabled"], false);
    EXPECT_NE(loaded[0]["path"].get<std::string>().find("Nimbrel.dylib"), std::string::npos);

    EXPECT_EQ(trace.outline(),
        (Strings { "springboard:didBeginGesture", "springboard:didUpdateGesture", "springboard:didUpdateGesture",
            "springboard:didUpdateGesture", "springboard:didEndGesture", "notification:OpenRecentApplication",
            "notification:ReleaseFrontMostApplication", "deleteLayouts:com.example.notes" }))
        << "no deletion at start, no post of the extension's own, no launch, only the scenario's own deletion";
    EXPECT_TRUE(trace.remoteLines().empty());
    EXPECT_TRUE(trace.named("systemLog").empty()) << "no router was made";

    auto subtitles = trace.named("subtitle");
    ASSERT_EQ(subtitles.size(), 1u);
    EXPECT_EQ(subtitles[0]["text"], "Mail");

    Json end = trace.dump("end");
    EXPECT_EQ(end["flags"]["isEnabled"], false);
    EXPECT_EQ(end["flags"]["nimbrelViewIsInitialized"], false);
    EXPECT_EQ(end["router"], Json(nullptr));
    EXPECT_EQ(end["card"], Json(nullptr));
    EXPECT_EQ(end["blur"], Json(nullptr));
    EXPECT_EQ(end["appLayouts"], Json(nullptr));
    EXPECT_EQ(end["cache"], Json(nullptr));
    EXPECT_EQ(end["frontMost"], mail);
    EXPECT_EQ(end["switcher"], Json(Strings { mail }));
}

INSTANTIATE_TEST_SUITE_P(Switch, Disabled, ::testing::Values("disabled.json", "disabled-zero.json"), [](const auto& tested) {
    return std::string(tested.param) == "disabled.json" ? std::string("StoredFalse") : std::string("StoredZero");
});

bool nmAvailable() { return std::system("nm --version > /dev/null 2>&1") == 0; }

// The dynamic symbols the module defines, read with nm, without the sanitizer's odr markers
// and the linker's own symbols.
std::set<std::string> ownExports()
{
    std::set<std::string> names;
    std::string command = "nm -D --defined-only '" + modulePath().string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return names;
    }
    const std::set<std::string> linkers { "_init", "_fini", "_edata", "_end", "__bss_start" };
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        std::string name = text.substr(text.find_last_of(' ') + 1);
        if (name.rfind("__odr_asan", 0) == 0 || linkers.count(name))
            continue;
        names.insert(name);
    }
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << " failed";
    return names;
}

TEST(ModuleScenario, ExportsExactlyItsOwnNames)
{
    if (!nmAvailable())
        GTEST_SKIP() << "nm is not installed (binutils), so the module's exports cannot be listed";
    const std::set<std::string> expected { "updateSettings", "prefs", "isEnabled", "mainAppSwitcherVC", "appLayouts", "router", "container",
        "nimbrelBackgroundBlurView", "impactFeedbackGenerator", "sbfTouchPassThroughTransitionView", "mutableReusableContainersData",
        "nimbrelViewIsInitialized", "handleRouterGestures", "routerViewIsPresented" };
    EXPECT_EQ(ownExports(), expected);
}

// Three hundred applications and nothing playing: the prune at start-up deletes every one of
// them, one remote-log line each, all inside one step. Every line reaches the trace, in the
// order sent, and none is reported lost (the receiver drains as datagrams arrive).
TEST(ModuleScenario, ThreeHundredLinesOfOneStepAllReachTheTrace)
{
    Trace trace = playScenario("three-hundred-lines.json");
    std::vector<std::string> lines = trace.remoteLines();
    ASSERT_EQ(lines.size(), 300u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "com.example.app%03zu removed from dictionary", i + 1);
        EXPECT_EQ(lines[i], expected) << "line " << i;
    }
    EXPECT_TRUE(trace.named("remoteLogLost").empty());
}

}
