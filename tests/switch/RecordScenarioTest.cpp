// The record cache and the preview card, played through sbsim with the real extension: a new
// record at every show of the front-most application, and the haptic tick only when a record
// follows none.

#include "ScenarioApplications.h"
#include "SwitchTrace.h"

#include <gtest/gtest.h>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

// Two shows with mail in front: one cache entry, the second show's record, which is a new
// object (a new record number). The router counts mail as the front-most application.
TEST(RecordScenario, TwoShowsOfTheSameApplicationCacheANewRecord)
{
    Trace trace = playScenario("cache-numbers.json");
    Json first = trace.dump("first");
    Json second = trace.dump("second");
    EXPECT_EQ(first["cache"], Json::parse(R"({"com.example.mail": 1})"));
    EXPECT_EQ(second["cache"], Json::parse(R"({"com.example.mail": 2})"));
    EXPECT_EQ(second["router"]["cells"], Json::array()) << "the front-most application has no cell";
    EXPECT_EQ(second["router"]["stack"]["counter"], 1);
    Strings lines = trace.between("first", "second").remoteLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1) com.example.mail");
    EXPECT_EQ(lines[1].rfind("New layoutStruct! <NimbrelApplicationLayoutStruct: ", 0), 0u) << lines[1];
}

// Two layouts headed by mail (both kept at start, mail playing) give mail's one record twice,
// in the two cells; the counter counts both and notes in front.
TEST(RecordScenario, TwoLayoutsOfOneApplicationShowItsRecordTwice)
{
    Trace trace = playScenario("duplicate-layouts.json");
    EXPECT_TRUE(trace.named("deleteLayouts").empty());
    Json shown = trace.dump("shown");
    EXPECT_EQ(shown["appLayouts"], Json(Strings { notes, mail, mail }));
    EXPECT_EQ(shown["cache"], Json::parse(R"({"com.example.mail": 1, "com.example.notes": 2})"));
    auto cells = shown["router"]["cells"];
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]["record"], 1);
    EXPECT_EQ(cells[1]["record"], 1);
    EXPECT_EQ(shown["router"]["stack"]["counter"], 3);
    Strings lines = trace.between("", "shown").remoteLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1) com.example.mail");
    EXPECT_EQ(lines[1], "2) com.example.mail");
}

// The router shows notes (record 2) at (75, -129.9) from its centre, that is (270, 654.1) on
// the screen, and mail (record 1) at (0, -150), that is (195, 634); maps is in front. The
// finger moves before the show completes, so no button reacts and every haptic is the card's
// (style 1, medium). Each step: where the finger goes, the ticks expected, the card's record
// after it.
struct Move {
    const char* dumpBefore;
    const char* dumpAfter;
    int ticks;
    Json cardRecord;
    Json selected; // mail's cell, notes's cell
};

TEST(RecordScenario, TheCardTicksOnlyWhenARecordFollowsNone)
{
    Trace trace = playScenario("haptic.json");
    Json none = trace.dump("none");
    ASSERT_EQ(none["router"]["cells"].size(), 2u);
    EXPECT_EQ(none["router"]["cells"][0]["record"], 1);
    EXPECT_EQ(none["router"]["cells"][1]["record"], 2);
    EXPECT_EQ(none["flags"]["handleRouterGestures"], false);

    const Move moves[] = {
        { "none", "notes", 1, 2, Json::parse("[false, true]") }, // none to notes: a tick
        { "notes", "notes again", 0, 2, Json::parse("[false, true]") }, // staying on notes
        { "notes again", "mail", 0, 1, Json::parse("[true, false]") }, // record to record: no tick
        { "mail shown", "none again", 0, nullptr, Json::parse("[false, false]") }, // record to none
        { "none again", "mail again", 1, 1, Json::parse("[true, false]") }, // none to mail: a tick again
    };
    for (auto& move : moves) {
        SCOPED_TRACE(std::string("from ") + move.dumpBefore + " to " + move.dumpAfter);
        Trace step = trace.between(move.dumpBefore, move.dumpAfter);
        EXPECT_EQ(step.outline(), Strings(static_cast<std::size_t>(move.ticks), "haptic:1"));
        Json after = trace.dump(move.dumpAfter);
        EXPECT_EQ(after["card"]["record"], move.cardRecord);
        EXPECT_EQ(after["router"]["cells"][0]["selected"], move.selected[0]);
        EXPECT_EQ(after["router"]["cells"][1]["selected"], move.selected[1]);
    }

    // The card showed mail fully before the finger left every cell, and is at alpha 0 after.
    Json shown = trace.dump("mail shown");
    EXPECT_EQ(shown["card"]["alpha"], 1);
    EXPECT_EQ(shown["card"]["name"], "Mail");
    EXPECT_EQ(shown["card"]["bundleID"], mail);
    EXPECT_EQ(trace.dump("none again")["card"]["alpha"], 0);
}

}
