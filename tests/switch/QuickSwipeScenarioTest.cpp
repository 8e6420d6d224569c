// The switch under the timings of real hands: swipes that begin again before the last hide has
// finished, flicks late in a slow swipe, fingers lifted just after reaching a cell, resting
// fingers, split layouts. Each row plays one scenario of this folder through sbsim with the real
// extension.
//
// In the rows built on the common prelude, mail was in front at the show of the swipe at 0 and
// notes at the one at 1.1; from 2.2 notes is in front and the router has one cell, mail's, at
// (233.82, 639.11) in the window. A show completes 0.9 s after its begin, a hide 0.9 s after
// its start.

#include "ScenarioApplications.h"
#include "SwitchTrace.h"

#include <gtest/gtest.h>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

const Strings handedBack { "notification:HideNimbrelView", "springboard:didUpdateGesture" };

void expectCardHidden(const Json& dump)
{
    EXPECT_EQ(dump["card"]["alpha"], 0);
    EXPECT_EQ(dump["card"]["record"], Json(nullptr));
}

bool anySelected(const Json& dump)
{
    for (const Json& cell : dump["router"]["cells"]) {
        if (cell["selected"] == true)
            return true;
    }
    return dump["router"]["stack"]["selected"] == true;
}

// A swipe slow for 0.3 s and then fast is handed back at 2.5; the show's completion at 3.1
// must not take the overlay back while it hides: the slow updates at 3.15 and 3.3 reach
// SpringBoard.
void handBackThenSlow(const Trace& trace)
{
    EXPECT_EQ(trace.between("", "handed back").outline().back(), "springboard:didUpdateGesture");
    Strings late = trace.between("handed back", "late").outline();
    Strings expected = handedBack;
    expected.insert(expected.end(), handedBack.begin(), handedBack.end());
    EXPECT_EQ(late, expected) << "every update after the hand-back reaches SpringBoard";
    Json dump = trace.dump("late");
    EXPECT_EQ(dump["flags"]["handleRouterGestures"], false);
    EXPECT_EQ(dump["flags"]["routerViewIsPresented"], false);
    EXPECT_EQ(dump["router"]["alpha"], 0);
}

// The first swipe was fully shown and ends at 3.5; the second begins at 3.8, while the first
// one's hide still runs, and flicks at 4000 over mail's cell: SpringBoard takes it over, and the
// release there launches nothing.
void reswipeFlick(const Trace& trace)
{
    EXPECT_EQ(trace.dump("again")["flags"]["routerViewIsPresented"], false) << "a show is not presented until it completes";
    EXPECT_EQ(trace.between("again", "flicked").outline(), handedBack);
    EXPECT_EQ(trace.between("flicked", "ended").outline(), (Strings { "springboard:didEndGesture", "notification:HideNimbrelView" }));
    EXPECT_EQ(trace.dump("ended")["frontMost"], notes);
}

// The same timing with the finger held on mail's cell from 3.9: the first swipe's hide
// completes at 4.4, after the second swipe began, and must neither take the card away from the
// selected cell nor make the next moves on it tick again.
void reswipeHold(const Trace& trace)
{
    EXPECT_EQ(trace.dump("on mail")["card"]["record"], 1);
    EXPECT_EQ(trace.between("on mail", "held").outline(), Strings {}) << "one tick for one arrival";
    Json held = trace.dump("held");
    EXPECT_EQ(held["card"]["record"], 1);
    EXPECT_EQ(held["card"]["alpha"], 1);
    EXPECT_EQ(held["router"]["cells"][0]["selected"], true);
}

// The finger reaches mail's cell at 3.2 and is lifted at 3.25: mail launches and the card,
// told "no record", stays transparent while the overlay hides.
void releaseAfterReach(const Trace& trace)
{
    EXPECT_EQ(trace.dump("reached")["card"]["record"], 1);
    EXPECT_EQ(trace.between("reached", "released").outline(),
        (Strings { "springboard:didEndGesture", "launch:com.example.mail", "notification:HideNimbrelView" }));
    expectCardHidden(trace.dump("released"));
}

// A finger resting after the begin, in the very first swipe and in one after a swipe that
// showed mail's card: nothing is selected, so no card is shown, neither an empty plate nor
// the last swipe's application.
void restingFinger(const Trace& trace)
{
    Json first = trace.dump("first shown");
    EXPECT_EQ(first["flags"]["routerViewIsPresented"], true);
    expectCardHidden(first);
    EXPECT_EQ(trace.dump("on mail")["card"]["record"], 1);
    Json rested = trace.dump("rested");
    EXPECT_EQ(rested["flags"]["routerViewIsPresented"], true);
    EXPECT_FALSE(anySelected(rested));
    expectCardHidden(rested);
}

// Six applications got their records as the second items of split layouts with music, and
// head layouts of their own only after music's were deleted: the first showing of them all,
// from the home screen, spreads five cells by the even step, the first at 36 degrees, which
// the stack cell overlaps. The finger rests in the overlap for three updates. The first cell alone is selected, the card shows its record
// with one tick, and the stack cell neither selects nor buzzes.
void overlap(const Trace& trace)
{
    EXPECT_EQ(trace.between("shown", "overlap").outline(), Strings { "haptic:1" });
    Json dump = trace.dump("overlap");
    ASSERT_FALSE(dump["router"]["cells"].empty());
    EXPECT_EQ(dump["router"]["cells"][0]["selected"], true);
    EXPECT_EQ(dump["router"]["stack"]["selected"], false);
    EXPECT_EQ(dump["card"]["record"], dump["router"]["cells"][0]["record"]);
}

// A swipe ends with no final event while the close button is highlighted; the next showing
// begins with every button plain.
void leftoverHighlight(const Trace& trace)
{
    EXPECT_EQ(trace.dump("on close")["router"]["buttons"]["close"]["highlighted"], true);
    Json again = trace.dump("again");
    for (const char* button : { "previous", "search", "close" }) {
        SCOPED_TRACE(button);
        EXPECT_EQ(again["router"]["buttons"][button]["highlighted"], false);
    }
}

// A 50-character bundle identifier and a long name: the row, icon first, stays inside the
// card's side margins of 16 points, centred.
void longIdentifier(const Trace& trace)
{
    Json card = trace.dump("card")["card"];
    ASSERT_EQ(card["bundleID"], "com.example.enterprise.productivity.documentviewer");
    double width = card["size"][0].get<double>();
    Json icon = card["row"]["icon"];
    EXPECT_GE(icon[0].get<double>(), 16 - 0.01) << icon;
    EXPECT_EQ(icon[2], 45);
    for (const char* label : { "name", "bundleID" }) {
        SCOPED_TRACE(label);
        Json frame = card["row"][label];
        EXPECT_DOUBLE_EQ(frame[0].get<double>(), icon[0].get<double>() + 45 + 8);
        EXPECT_LE(frame[0].get<double>() + frame[2].get<double>(), width - 16 + 0.01) << frame;
    }
    double right = card["row"]["bundleID"][0].get<double>() + card["row"]["bundleID"][2].get<double>();
    EXPECT_NEAR(icon[0].get<double>(), width - right, 0.01) << "centred";
}

// [[mail, music], [maps]] with music playing: deleting mail would take the split layout that
// shows music, so only maps goes.
void pruneSplit(const Trace& trace)
{
    EXPECT_EQ(trace.between("", "start").outline(), Strings { "deleteLayouts:com.example.maps" });
    EXPECT_EQ(trace.dump("start")["switcher"], Json::parse(R"(["com.example.mail"])"));
}

// Mail in front heads the first two layouts; the previous application is maps, the head of the
// third.
void openRecentTwoFront(const Trace& trace)
{
    EXPECT_EQ(trace.dump("before")["switcher"], Json::parse(R"(["com.example.mail", "com.example.mail", "com.example.maps"])"));
    EXPECT_EQ(trace.between("before", "after").outline(), (Strings { "notification:OpenRecentApplication", "launch:com.example.maps" }));
}

class QuickSwipe : public ScenarioRows { };

TEST_P(QuickSwipe, HoldsUp) { playRow(); }

INSTANTIATE_TEST_SUITE_P(Switch, QuickSwipe,
    ::testing::Values(ScenarioCase { "StaleShowCompletionAfterAHandBack", "quick-handback-then-slow.json", handBackThenSlow },
        ScenarioCase { "SecondSwipeFlickedWhileTheFirstHides", "quick-reswipe-flick.json", reswipeFlick },
        ScenarioCase { "SecondSwipeHeldOnACellWhileTheFirstHides", "quick-reswipe-hold.json", reswipeHold },
        ScenarioCase { "ReleaseJustAfterReachingACell", "quick-release-after-reach.json", releaseAfterReach },
        ScenarioCase { "RestingFingerAfterTheShow", "quick-resting-finger.json", restingFinger },
        ScenarioCase { "StackCellOverlappingTheFirstCell", "quick-overlap.json", overlap },
        ScenarioCase { "HighlightLeftByASwipeWithoutFinalEvent", "quick-leftover-highlight.json", leftoverHighlight },
        ScenarioCase { "FiftyCharacterIdentifier", "quick-long-identifier.json", longIdentifier },
        ScenarioCase { "PruneKeepsTheNowPlayingSplitLayout", "quick-prune-split.json", pruneSplit },
        ScenarioCase { "OpenRecentPastTwoLayoutsOfTheFrontApplication", "quick-open-recent-two-front.json", openRecentTwoFront }),
    ScenarioCaseName);

// A swipe that begins 0.1 s after the last one ended takes the front application's picture
// while that one's overlay is still drawn; the picture must be the one a swipe after a pause
// takes. Both scenarios end showing mail's card over the same screen, so the frames are equal
// pixel for pixel exactly when the two pictures are.
TEST(QuickSwipeSnapshot, AQuickReswipeTakesThePictureAPausedOneTakes)
{
    std::string paused = playScenario("quick-snapshot-paused.json").frame("card.png");
    std::string quick = playScenario("quick-snapshot-quick.json").frame("card.png");
    ASSERT_FALSE(paused.empty());
    EXPECT_TRUE(quick == paused) << "the quick swipe's record drew something the paused one did not";
}

}
