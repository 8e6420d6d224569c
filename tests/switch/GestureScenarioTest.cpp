// The gesture bridge's side of the switch, played through sbsim with the real extension: who
// gets each update by its peak speed and the presentation's flags, when begin and end route to
// the router, the order of the posts, the show outside portrait, and the title items' subtitle.
//
// In these scenarios mail (record 1) was in front at one show and notes (record 3, in front
// now) at the show that the last swipe begins at t = 2.2, so the router has one cell, mail's,
// at (38.82, -144.89) from its centre (195, 784): the finger at (233.82, 639.11) is on it. The
// show completes 0.9 s after the begin, at 3.1.

#include "ScenarioApplications.h"
#include "SwitchTrace.h"

#include <gtest/gtest.h>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

// An update before the show completes is the router's only while it is slow (below 2000); once
// the show completed, any speed is the router's. A routed update selects mail's cell and gives
// the card mail's record (with the haptic tick, none having been shown); SpringBoard sees none
// of it. A handed-back update hides the overlay and reaches SpringBoard.
struct SpeedCase {
    const char* scenario;
    bool presented;
    bool routed;
};

class UpdateBySpeed : public ::testing::TestWithParam<SpeedCase> { };

TEST_P(UpdateBySpeed, GoesToTheRouterOrBackToSpringBoard)
{
    const SpeedCase& expected = GetParam();
    Trace trace = playScenario(expected.scenario);
    Json before = trace.dump("before");
    EXPECT_EQ(before["flags"]["routerViewIsPresented"], expected.presented);
    EXPECT_EQ(before["flags"]["handleRouterGestures"], expected.presented);
    EXPECT_EQ(before["router"]["alpha"], 1);
    ASSERT_EQ(before["router"]["cells"].size(), 1u);
    EXPECT_EQ(before["router"]["cells"][0]["record"], 1);

    Trace update = trace.between("before", "after");
    Json after = trace.dump("after");
    if (expected.routed) {
        EXPECT_EQ(update.outline(), Strings { "haptic:1" }) << "no post, no SpringBoard update; the card's tick";
        EXPECT_EQ(after["router"]["cells"][0]["selected"], true);
        EXPECT_EQ(after["card"]["record"], 1);
        EXPECT_EQ(after["router"]["alpha"], 1);
    } else {
        EXPECT_EQ(update.outline(), (Strings { "notification:HideNimbrelView", "springboard:didUpdateGesture" }));
        EXPECT_EQ(after["router"]["cells"][0]["selected"], false);
        EXPECT_EQ(after["card"]["record"], Json(nullptr));
        EXPECT_EQ(after["router"]["alpha"], 0) << "the hide set the router's alpha as it started";
        EXPECT_EQ(after["flags"]["handleRouterGestures"], false);
    }
    EXPECT_EQ(after["flags"]["routerViewIsPresented"], expected.presented);
}

INSTANTIATE_TEST_SUITE_P(Switch, UpdateBySpeed,
    ::testing::Values(SpeedCase { "speed-2000-before.json", false, false }, SpeedCase { "speed-1999-before.json", false, true },
        SpeedCase { "speed-5000-after.json", true, true }),
    [](const auto& tested) {
        std::string name = tested.param.scenario;
        return name == "speed-2000-before.json" ? std::string("Exactly2000BeforeTheShowCompletes")
            : name == "speed-1999-before.json"  ? std::string("JustBelow2000BeforeTheShowCompletes")
                                                : std::string("Speed5000AfterTheShowCompleted");
    });

// With the router at alpha 0, begin and end do not route: a begin on mail's cell selects
// nothing, and an end there launches nothing. A posted "HideNimbrelView" after the show
// completed sets alpha 0 at once while routerViewIsPresented stays true until the hide
// completes: a slow update then is kept by the router (no post, SpringBoard sees nothing).
TEST(GestureScenario, RouterAtAlphaZeroTakesNeitherBeginNorEnd)
{
    Trace trace = playScenario("alpha-zero.json");
    Trace begin = trace.between("ready", "begun");
    EXPECT_EQ(
        begin.outline(), (Strings { "springboard:didBeginGesture", "notification:UpdateAppLayouts", "notification:ShowNimbrelView" }));
    Json begun = trace.dump("begun");
    ASSERT_EQ(begun["router"]["cells"].size(), 1u);
    EXPECT_EQ(begun["router"]["cells"][0]["selected"], false) << "the begin was not routed";
    EXPECT_EQ(begun["card"]["record"], Json(nullptr));

    Json hiding = trace.dump("hiding");
    EXPECT_EQ(hiding["router"]["alpha"], 0);
    EXPECT_EQ(hiding["flags"]["routerViewIsPresented"], true);

    Trace update = trace.between("hiding", "updated");
    EXPECT_EQ(update.outline(), Strings {}) << "kept through routerViewIsPresented: no post and no SpringBoard update";

    Trace end = trace.between("updated", "ended");
    EXPECT_EQ(end.outline(), (Strings { "springboard:didEndGesture", "notification:HideNimbrelView" }))
        << "the end over mail's cell is not routed: no launch";
}

// Outside portrait a show refreshes the records and the cells but shows nothing: the router
// stays at alpha 0, so a slow update is handed back and the end over a cell launches nothing.
TEST(GestureScenario, TheShowOutsidePortraitLeavesTheOverlayInvisible)
{
    Trace trace = playScenario("landscape.json");
    Json begun = trace.dump("begun");
    EXPECT_EQ(begun["router"]["alpha"], 0);
    EXPECT_EQ(begun["card"]["alpha"], 0);
    EXPECT_EQ(begun["blur"]["alpha"], 0);
    EXPECT_EQ(begun["flags"]["handleRouterGestures"], false);
    EXPECT_EQ(begun["flags"]["routerViewIsPresented"], false);
    // The records of the three shows, and the two other applications' cells in list order
    // [maps, notes, mail] without maps: notes (record 0) in the rightmost cell.
    EXPECT_EQ(begun["cache"], Json::parse(R"({"com.example.mail": 1, "com.example.notes": 2, "com.example.maps": 3})"));
    auto cells = begun["router"]["cells"];
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]["center"], Json::parse("[0, -150]"));
    EXPECT_EQ(cells[0]["record"], 1);
    EXPECT_EQ(cells[1]["center"], Json::parse("[75, -129.9]"));
    EXPECT_EQ(cells[1]["record"], 2);
    EXPECT_EQ(begun["router"]["stack"]["counter"], 3);
    Trace begin = trace.between("ready", "begun");
    EXPECT_EQ(begin.remoteLines().size(), 4u) << "three numbered lines and the new record's line";
    EXPECT_EQ(begin.remoteLines().back(), "New layoutStruct! <NimbrelApplicationLayoutStruct: com.example.maps>");

    // The finger on mail's cell (195, 634).
    EXPECT_EQ(trace.between("begun", "updated").outline(), (Strings { "notification:HideNimbrelView", "springboard:didUpdateGesture" }));
    EXPECT_EQ(trace.between("updated", "ended").outline(), (Strings { "springboard:didEndGesture", "notification:HideNimbrelView" }));
    EXPECT_EQ(trace.dump("ended")["frontMost"], maps);
}

// Every begin posts "UpdateAppLayouts" before "ShowNimbrelView", after SpringBoard's own
// begin; the list's lines and the new record's line follow. The end runs SpringBoard's own
// end, then the router's final event (over mail's cell: the launch, and the card told of no
// record, so no tick), then "HideNimbrelView". The new record's line names the record by its
// bundle identifier.
TEST(GestureScenario, BeginAndEndPostInOrder)
{
    Trace trace = playScenario("order.json");
    Trace begin = trace.between("ready", "shown");
    EXPECT_EQ(
        begin.outline(), (Strings { "springboard:didBeginGesture", "notification:UpdateAppLayouts", "notification:ShowNimbrelView" }));
    for (auto& notification : begin.named("notification"))
        EXPECT_EQ(notification["object"], "SBFluidSwitcherGestureManager");
    Strings lines = begin.remoteLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1) com.example.notes");
    EXPECT_EQ(lines[1], "2) com.example.mail");
    EXPECT_EQ(lines[2], "New layoutStruct! <NimbrelApplicationLayoutStruct: com.example.notes>");

    Json shown = trace.dump("shown");
    EXPECT_EQ(shown["flags"]["routerViewIsPresented"], true);
    Trace end = trace.between("shown", "after");
    EXPECT_EQ(end.outline(), (Strings { "springboard:didEndGesture", "launch:com.example.mail", "notification:HideNimbrelView" }));
    Json after = trace.dump("after");
    EXPECT_EQ(after["frontMost"], mail);
    EXPECT_EQ(after["flags"]["handleRouterGestures"], false) << "the hide completion cleared the flags";
    EXPECT_EQ(after["flags"]["routerViewIsPresented"], false);
    EXPECT_EQ(after["router"]["cells"][0]["selected"], false) << "the release unselected the cell";
    EXPECT_EQ(after["card"]["record"], Json(nullptr));
}

// A null gesture: begin and end route nothing but still post; an update with it counts as
// slow (its speed reads 0) yet fails the gesture test, so before the show completes it is
// handed back, and once the show completed it is kept through routerViewIsPresented.
TEST(GestureScenario, ANullGestureIsRoutedOnlyOnceTheOverlayIsFullyShown)
{
    Trace trace = playScenario("null-gesture.json");
    EXPECT_EQ(trace.between("ready", "begun").outline(),
        (Strings { "springboard:didBeginGesture", "notification:UpdateAppLayouts", "notification:ShowNimbrelView" }));
    EXPECT_EQ(
        trace.between("begun", "early update").outline(), (Strings { "notification:HideNimbrelView", "springboard:didUpdateGesture" }));
    EXPECT_EQ(trace.dump("shown")["flags"]["routerViewIsPresented"], true);
    EXPECT_EQ(trace.between("shown", "late update").outline(), Strings {}) << "kept by the router: SpringBoard sees nothing";
    EXPECT_EQ(trace.between("late update", "ended").outline(), (Strings { "springboard:didEndGesture", "notification:HideNimbrelView" }));
}

// A begin while the router is visible is routed (the finger on mail's cell selects it and the
// card ticks) before the posts. The new show starts afresh: the selection is cleared, and the
// overlay is not presented until this show completes, so a fast update is handed back to
// SpringBoard, and the show's completion, overtaken by that hide, changes nothing.
TEST(GestureScenario, AShowWhileShownIsNotPresentedUntilItCompletes)
{
    Trace trace = playScenario("reshow.json");
    EXPECT_EQ(trace.between("shown", "reshowing").outline(),
        (Strings { "springboard:didBeginGesture", "haptic:1", "notification:UpdateAppLayouts", "notification:ShowNimbrelView" }));
    Json reshowing = trace.dump("reshowing");
    EXPECT_EQ(reshowing["flags"]["handleRouterGestures"], false);
    EXPECT_EQ(reshowing["flags"]["routerViewIsPresented"], false);
    EXPECT_EQ(reshowing["router"]["cells"][0]["selected"], false) << "the show cleared the selection the begin made";
    EXPECT_EQ(reshowing["cache"][notes], 4) << "a new record of notes at the second show";
    EXPECT_EQ(reshowing["card"]["record"], Json(nullptr)) << "the show cleared the card";

    const Strings handedBack { "notification:HideNimbrelView", "springboard:didUpdateGesture" };
    EXPECT_EQ(trace.between("reshowing", "fast update").outline(), handedBack);
    Json fast = trace.dump("fast update");
    EXPECT_EQ(fast["router"]["buttons"]["close"]["highlighted"], false);
    EXPECT_EQ(fast["router"]["alpha"], 0);

    EXPECT_EQ(trace.between("fast update", "reshown").outline(), handedBack);
    Json reshown = trace.dump("reshown");
    EXPECT_EQ(reshown["flags"]["handleRouterGestures"], false);
    EXPECT_EQ(reshown["flags"]["routerViewIsPresented"], false);
    EXPECT_EQ(reshown["router"]["buttons"]["close"]["highlighted"], false);
}

// A release over the previous-application button (at (-64.95, -37.5) from the router's
// centre) or the search button (at (0, -75)) after the show completed: the button lights with
// the light tap as the finger arrives, then fires, after SpringBoard's end and before the hide.
// The previous application is mail, the most recent one not in front (notes).
struct ButtonCase {
    const char* scenario;
    Strings release;
    const char* frontAfter;
};

class ButtonRelease : public ::testing::TestWithParam<ButtonCase> { };

TEST_P(ButtonRelease, FiresTheButtonUnderTheFinger)
{
    const ButtonCase& expected = GetParam();
    Trace trace = playScenario(expected.scenario);
    EXPECT_EQ(trace.dump("shown")["router"]["buttons"]["previous"]["enabled"], true);
    Trace release = trace.between("shown", "after");
    EXPECT_EQ(release.outline(), expected.release);
    for (auto& notification : release.named("notification")) {
        if (notification["name"] == "OpenRecentApplication") {
            EXPECT_EQ(notification["object"], "RouterView");
        }
    }
    Json after = trace.dump("after");
    EXPECT_EQ(after["frontMost"], expected.frontAfter);
    EXPECT_EQ(after["router"]["buttons"]["previous"]["highlighted"], false);
    EXPECT_EQ(after["router"]["buttons"]["search"]["highlighted"], false);
}

INSTANTIATE_TEST_SUITE_P(Switch, ButtonRelease,
    ::testing::Values(ButtonCase { "button-previous.json",
                          { "springboard:didEndGesture", "haptic:0", "notification:OpenRecentApplication", "launch:com.example.mail",
                              "notification:HideNimbrelView" },
                          mail },
        ButtonCase {
            "button-search.json", { "springboard:didEndGesture", "haptic:0", "spotlight", "notification:HideNimbrelView" }, notes }),
    [](const auto& tested) {
        return std::string(tested.param.scenario) == "button-previous.json" ? std::string("Previous") : std::string("Search");
    });

// The subtitle is the bundle identifier, never SpringBoard's own (the application's name); a
// title item without a display item has none.
TEST(GestureScenario, TheSubtitleIsTheBundleIdentifierOrNull)
{
    Trace trace = playScenario("subtitle.json");
    auto subtitles = trace.named("subtitle");
    ASSERT_EQ(subtitles.size(), 2u);
    EXPECT_EQ(subtitles[0]["bundleID"], mail);
    EXPECT_EQ(subtitles[0]["text"], mail);
    EXPECT_EQ(subtitles[1]["bundleID"], Json(nullptr));
    EXPECT_EQ(subtitles[1]["text"], Json(nullptr));
}

}
