// The main switcher controller's side of the switch, played through sbsim with the real
// extension: pruning when the controller's view loads, the numbered lines of the recent
// layouts, the previous-application and close requests, and SpringBoard's own deletions.

#include "ScenarioApplications.h"
#include "SwitchTrace.h"

#include <gtest/gtest.h>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

std::vector<std::string> bundleIDs(const std::vector<Json>& events)
{
    std::vector<std::string> ids;
    for (auto& event : events)
        ids.push_back(event.at("bundleID").is_null() ? "null" : event.at("bundleID").get<std::string>());
    return ids;
}

// The switcher at start holds mail, notes and maps, with mail in front. When the controller's
// view loads, every application but the one playing media is deleted through the controller's
// own deletion, in the list's order, each with its line; then the view appears and the rest is
// numbered.
struct PruneCase {
    const char* scenario;
    Strings deleted;
    Strings switcherAfter;
    Strings remoteLines;
};

class Pruning : public ::testing::TestWithParam<PruneCase> { };

TEST_P(Pruning, EveryApplicationButTheOnePlayingMediaLeavesTheSwitcher)
{
    const PruneCase& expected = GetParam();
    Trace trace = playScenario(expected.scenario);
    Trace start = trace.between("", "start");
    EXPECT_EQ(bundleIDs(start.named("deleteLayouts")), expected.deleted);
    EXPECT_EQ(start.remoteLines(), expected.remoteLines);
    Json dump = trace.dump("start");
    EXPECT_EQ(dump["switcher"], Json(expected.switcherAfter));
    EXPECT_EQ(dump["appLayouts"], Json(expected.switcherAfter)) << "the view's appearance refreshed the list after the pruning";
    EXPECT_EQ(dump["cache"], Json::object()) << "the deletions made the cache, empty";
    EXPECT_TRUE(start.named("launch").empty());
}

INSTANTIATE_TEST_SUITE_P(Switch, Pruning,
    ::testing::Values(
        PruneCase { "prune-music.json", { mail, maps }, { notes },
            { "com.example.mail removed from dictionary", "com.example.maps removed from dictionary", "1) com.example.notes" } },
        PruneCase { "prune-silent.json", { mail, notes, maps }, {},
            { "com.example.mail removed from dictionary", "com.example.notes removed from dictionary",
                "com.example.maps removed from dictionary" } }),
    [](const auto& tested) {
        return std::string(tested.param.scenario == std::string("prune-music.json") ? "WithMusic" : "WithoutMusic");
    });

// A layout without items takes no number: at start the list is [no items, mail] (mail plays,
// so nothing is pruned) and mail is line 1; after notes is launched the list is [notes, no
// items, mail] and an "UpdateAppLayouts" numbers notes 1 and mail 2.
TEST(SwitchScenario, NumberedLinesSkipALayoutWithoutItems)
{
    Trace trace = playScenario("numbering.json");
    EXPECT_EQ(trace.between("", "start").remoteLines(), Strings { "1) com.example.mail" });
    EXPECT_TRUE(trace.between("", "start").named("deleteLayouts").empty()) << "a layout without items is never deleted";
    EXPECT_EQ(trace.dump("start")["appLayouts"], Json::parse(R"([null, "com.example.mail"])"));

    Trace refresh = trace.between("start", "refreshed");
    EXPECT_EQ(refresh.remoteLines(), (Strings { "1) com.example.notes", "2) com.example.mail" }));
    EXPECT_EQ(trace.dump("refreshed")["appLayouts"], Json::parse(R"(["com.example.notes", null, "com.example.mail"])"));
}

// "OpenRecentApplication" brings up the most recent application that is not in front. The
// list is refreshed first (its numbered lines follow the post), and exactly one launch or none
// is made.
struct OpenRecentCase {
    const char* scenario;
    const char* frontBefore; // nullptr: the home screen
    Strings listLines;
    Strings launched;
};

class OpenRecent : public ::testing::TestWithParam<OpenRecentCase> { };

TEST_P(OpenRecent, LaunchesTheMostRecentApplicationNotInFront)
{
    const OpenRecentCase& expected = GetParam();
    Trace trace = playScenario(expected.scenario);
    Json before = trace.dump("before");
    EXPECT_EQ(before["frontMost"], expected.frontBefore ? Json(expected.frontBefore) : Json(nullptr));
    Trace reaction = trace.between("before", "after");
    ASSERT_FALSE(reaction.outline().empty());
    EXPECT_EQ(reaction.outline().front(), "notification:OpenRecentApplication");
    EXPECT_EQ(bundleIDs(reaction.named("launch")), expected.launched);
    EXPECT_EQ(reaction.remoteLines(), expected.listLines);
    Json after = trace.dump("after");
    EXPECT_EQ(after["frontMost"], expected.launched.empty() ? before["frontMost"] : Json(expected.launched.front()));
}

INSTANTIATE_TEST_SUITE_P(Switch, OpenRecent,
    ::testing::Values(
        // Mail in front heads [mail, notes, maps]: the second layout, notes.
        OpenRecentCase {
            "open-recent-front-heads.json", mail, { "1) com.example.mail", "2) com.example.notes", "3) com.example.maps" }, { notes } },
        // Clock in front has no layout; mail heads the list: mail.
        OpenRecentCase { "open-recent-other-front.json", "com.example.clock", { "1) com.example.mail" }, { mail } },
        // The home screen with [mail, notes]: the first layout, mail.
        OpenRecentCase { "open-recent-home.json", nullptr, { "1) com.example.mail", "2) com.example.notes" }, { mail } },
        // Mail in front heads a list of one: there is nothing to go back to.
        OpenRecentCase { "open-recent-only-front.json", mail, { "1) com.example.mail" }, {} },
        // The home screen with an empty switcher: nothing to launch, no line.
        OpenRecentCase { "open-recent-empty.json", nullptr, {}, {} }),
    [](const auto& tested) {
        std::string name = tested.param.scenario;
        std::string out;
        bool upper = true;
        for (char c : name.substr(0, name.find('.'))) {
            if (c == '-') {
                upper = true;
                continue;
            }
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
        return out;
    });

// "ReleaseFrontMostApplication" closes the application in front through the controller's own
// deletion, also when that application plays media (the close is the person's request, not
// the pruning): SpringBoard deletes its layouts, the line is written, and the home screen is
// in front after. On the home screen nothing is deleted.
struct ReleaseCase {
    const char* scenario;
    Strings deleted;
    Strings lines;
    Strings switcherAfter;
};

class Release : public ::testing::TestWithParam<ReleaseCase> { };

TEST_P(Release, ClosesTheApplicationInFront)
{
    const ReleaseCase& expected = GetParam();
    Trace trace = playScenario(expected.scenario);
    Trace reaction = trace.between("before", "after");
    ASSERT_FALSE(reaction.outline().empty());
    EXPECT_EQ(reaction.outline().front(), "notification:ReleaseFrontMostApplication");
    EXPECT_EQ(bundleIDs(reaction.named("deleteLayouts")), expected.deleted);
    EXPECT_EQ(reaction.remoteLines(), expected.lines);
    EXPECT_TRUE(reaction.named("launch").empty());
    Json after = trace.dump("after");
    EXPECT_EQ(after["frontMost"], Json(nullptr));
    EXPECT_EQ(after["switcher"], Json(expected.switcherAfter));
}

INSTANTIATE_TEST_SUITE_P(Switch, Release,
    ::testing::Values(ReleaseCase { "release-front.json", { mail }, { "com.example.mail removed from dictionary" }, { notes } },
        ReleaseCase { "release-front-playing.json", { mail }, { "com.example.mail removed from dictionary" }, { notes } },
        ReleaseCase { "release-home.json", {}, {}, { mail, notes } }),
    [](const auto& tested) {
        std::string name = tested.param.scenario;
        return name == "release-front.json" ? std::string("FrontMost")
            : name == "release-home.json"   ? std::string("HomeScreen")
                                            : std::string("FrontMostPlayingMedia");
    });

// The same request from the router: after the show completed the finger rests on the close
// button, which is highlighted with the light tap; the release fires it. The router posts the
// request (as its object) after SpringBoard's end and before the bridge hides the overlay;
// mail's layouts go, its cached record with them, and the router is rebuilt without it.
TEST(SwitchScenario, ReleaseOverTheCloseButtonClosesTheApplicationInFront)
{
    Trace trace = playScenario("release-close-button.json");
    Json over = trace.dump("over close");
    EXPECT_EQ(over["flags"]["routerViewIsPresented"], true);
    EXPECT_EQ(over["router"]["buttons"]["close"]["highlighted"], true);
    EXPECT_EQ(over["cache"], Json::parse(R"({"com.example.mail": 1})"));

    Trace release = trace.between("over close", "after");
    EXPECT_EQ(release.outline(),
        (Strings { "springboard:didEndGesture", "notification:ReleaseFrontMostApplication", "deleteLayouts:com.example.mail",
            "notification:HideNimbrelView" }));
    auto notifications = release.named("notification");
    ASSERT_EQ(notifications.size(), 2u);
    EXPECT_EQ(notifications[0]["object"], "RouterView");
    EXPECT_EQ(release.remoteLines(), Strings { "com.example.mail removed from dictionary" });
    // The router's refresh after the deletion places the stack cell for no cells: 90 degrees.
    auto systemLog = release.named("systemLog");
    ASSERT_EQ(systemLog.size(), 1u);
    EXPECT_EQ(systemLog[0]["text"], "-0.000000 -150.000000");

    Json after = trace.dump("after");
    EXPECT_EQ(after["frontMost"], Json(nullptr));
    EXPECT_EQ(after["switcher"], Json(Strings { notes }));
    EXPECT_EQ(after["cache"], Json::object());
    EXPECT_EQ(after["router"]["buttons"]["close"]["highlighted"], false);
    EXPECT_EQ(after["router"]["stack"]["counter"], 0) << "the home screen is in front: no front-most application counted";
}

// SpringBoard deleting mail's layouts on its own while the router shows mail and notes: the
// cache loses mail, the router is rebuilt with notes alone (one cell at 105 degrees, the
// stack cell 30 degrees before it, counting notes and maps in front), and the line is written.
TEST(SwitchScenario, SpringBoardsOwnDeletionDropsTheRecordAndRebuildsTheRouter)
{
    Trace trace = playScenario("delete-own.json");
    Json before = trace.dump("before");
    EXPECT_EQ(before["cache"], Json::parse(R"({"com.example.mail": 1, "com.example.notes": 2, "com.example.maps": 3})"));
    ASSERT_EQ(before["router"]["cells"].size(), 2u);

    Trace deletion = trace.between("before", "after");
    EXPECT_EQ(deletion.outline(), Strings { "deleteLayouts:com.example.mail" });
    EXPECT_EQ(deletion.remoteLines(), Strings { "com.example.mail removed from dictionary" });
    // 150 * cos(285 degrees) = 38.822857, 150 * sin(285 degrees) = -144.888874, before the mirror.
    auto systemLog = deletion.named("systemLog");
    ASSERT_EQ(systemLog.size(), 1u);
    EXPECT_EQ(systemLog[0]["text"], "38.822857 -144.888874");

    Json after = trace.dump("after");
    EXPECT_EQ(after["switcher"], Json(Strings { maps, notes }));
    EXPECT_EQ(after["cache"], Json::parse(R"({"com.example.notes": 2, "com.example.maps": 3})"));
    auto cells = after["router"]["cells"];
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0]["center"], Json::parse("[38.82, -144.89]"));
    EXPECT_EQ(cells[0]["record"], 2);
    EXPECT_EQ(cells[0]["bundleID"], notes);
    EXPECT_EQ(after["router"]["stack"]["center"], Json::parse("[-38.82, -144.89]"));
    EXPECT_EQ(after["router"]["stack"]["counter"], 2);
}

}
