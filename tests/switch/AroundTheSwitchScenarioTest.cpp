// What SpringBoard shows around the switch, as a person sees it: after a release that the
// router kept, after a launch from a cell, a close followed by a quick new swipe, a swipe over
// SpringBoard's own deck, taps on the deck's cards, the stack counter and the status bar of a
// fast swipe. Each row plays one scenario of this folder through sbsim with the real extension.
//
// Most rows start with the same warm-up: mail, notes, maps and clock launched in turn, 1 s
// apart, each followed by a swipe that begins and ends 0.1 s later, so that each has a record.
// From 3.1 clock is in front, the router's centre is (195, 784) and its cells hold maps
// (rightmost), notes and mail; the stack cell stands at (88.93, 677.93), the search button at
// (195, 709) and the close button at (259.95, 746.5). A show completes 0.9 s after its begin.

#include "ScenarioApplications.h"
#include "SwitchTrace.h"

#include <support/PNGPixels.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

// Not "clock", which names the C library's function too.
constexpr const char* clockApp = "com.example.clock";

std::size_t count(const Strings& words, const std::string& word)
{
    return static_cast<std::size_t>(std::count(words.begin(), words.end(), word));
}

// SpringBoard itself shows that application's screen, and its own switcher carries no card.
void expectShown(const Json& dump, const Json& application)
{
    ASSERT_TRUE(dump.contains("springboard")) << dump;
    EXPECT_EQ(dump["springboard"]["shows"], application);
    EXPECT_EQ(dump["springboard"]["carried"], Json(nullptr));
    EXPECT_EQ(dump["deck"], Json(nullptr));
}

// Five swipes 4 s apart, each with one slow update that the router keeps and a release 0.7 s
// later (0.2 s for the early search): on nothing, on the stack cell, on the card's area, on
// search before the show completed and on search after it. Between them clock is brought to
// the front again, which changes nothing but takes away a deck that a wrong release left.
// SpringBoard never saw an update, so its end moves nothing: no deck, clock stays in front;
// only search does what it does.
void keptRelease(const Trace& trace)
{
    const struct {
        const char* place;
        const char* from;
        Strings acts;
    } releases[] = {
        { "nothing", "warm", {} },
        { "stack", "before stack", { "launch:null" } },
        { "card", "before card", {} },
        { "search early", "before search early", {} },
        { "search", "before search", { "spotlight" } },
    };
    for (const auto& release : releases) {
        SCOPED_TRACE(release.place);
        std::string released = std::string("released on ") + release.place;
        Strings swipe = trace.between(release.from, released).outline();
        EXPECT_EQ(count(swipe, "springboard:didUpdateGesture"), 0u) << "the router kept the update";
        EXPECT_EQ(count(swipe, "notification:HideNimbrelView"), 1u) << "the only hide is the end's";
        for (const std::string& act : release.acts)
            EXPECT_EQ(count(swipe, act), 1u) << act;
        EXPECT_EQ(count(swipe, "spotlight"), count(release.acts, "spotlight"));
        Json after = trace.dump(std::string("after ") + release.place);
        EXPECT_EQ(after["frontMost"], clockApp);
        expectShown(after, clockApp);
    }
}

// After the warm-up, one swipe released on the stack cell: it asks for a launch that names
// nothing, and SpringBoard does nothing with it: the same application in front, the same
// switcher.
void stackCellRequest(const Trace& trace)
{
    Strings swipe = trace.between("warm", "released on stack").outline();
    EXPECT_EQ(count(swipe, "launch:null"), 1u);
    EXPECT_EQ(std::count_if(swipe.begin(), swipe.end(), [](const std::string& word) { return word.rfind("launch:", 0) == 0; }), 1);
    Json before = trace.dump("warm");
    Json after = trace.dump("after stack");
    EXPECT_EQ(after["frontMost"], clockApp);
    EXPECT_EQ(after["switcher"], before["switcher"]);
}

// Six applications, music in front: the release on the rightmost cell, photos', 85 points
// above the begin, launches photos, which SpringBoard shows at once, not music springing back
// over it.
void launchFromCell(const Trace& trace)
{
    EXPECT_EQ(trace.between("warm", "just launched").named("launch").size(), 1u);
    for (const char* moment : { "just launched", "launched 0.3" }) {
        SCOPED_TRACE(moment);
        Json dump = trace.dump(moment);
        EXPECT_EQ(dump["frontMost"], photos);
        expectShown(dump, photos);
    }
}

// A release on close at 5.1 deletes clock's layouts; the swipe that begins 0.15 s later, while
// the overlay still hides, finds the home screen behind it, not clock's screen.
void closeThenSwipe(const Trace& trace)
{
    Json closed = trace.dump("closed");
    EXPECT_EQ(closed["frontMost"], Json(nullptr));
    EXPECT_FALSE(closed["cache"].contains(clockApp));
    for (const char* moment : { "second swipe", "late in the second swipe" }) {
        SCOPED_TRACE(moment);
        Json dump = trace.dump(moment);
        expectShown(dump, Json(nullptr));
        EXPECT_EQ(dump["router"]["cells"].size(), 3u);
        EXPECT_EQ(dump["router"]["stack"]["counter"], 3);
    }
}

// The deck's three cards on a 390-point screen: a tap on the strip each one shows launches
// that card's application.
void deckTaps(const Trace& trace)
{
    const struct {
        const char* slot;
        std::size_t index;
    } taps[] = { { "oldest", 0 }, { "middle", 1 }, { "front", 2 } };
    for (const auto& tap : taps) {
        SCOPED_TRACE(tap.slot);
        Json deck = trace.dump(std::string("deck for the ") + tap.slot)["deck"];
        ASSERT_EQ(deck.size(), 3u) << deck;
        Json tapped = trace.dump(std::string("tapped the ") + tap.slot);
        EXPECT_EQ(tapped["frontMost"], deck[tap.index]);
        expectShown(tapped, deck[tap.index]);
    }
}

// A rectangle of the screen, in points.
struct Area {
    double x, y, width, height;
};

// The rows of the picture in that area that hold a white pixel: the stack counter's white
// figures on the grey cell, a status bar's white glyphs on the wallpaper.
int whiteRows(const support::PNGPixels& picture, Area area)
{
    // Frames are drawn at the screen's scale of 3.
    constexpr double scale = 3;
    int rows = 0;
    for (int y = static_cast<int>(area.y * scale); y < static_cast<int>((area.y + area.height) * scale); ++y) {
        for (int x = static_cast<int>(area.x * scale); x < static_cast<int>((area.x + area.width) * scale); ++x) {
            auto pixel = picture.at(x, y);
            if (pixel[0] > 235 && pixel[1] > 235 && pixel[2] > 235) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// Four applications, the front one and three others: the stack counter draws "4", a figure
// as tall as the font's capitals (some 10 points, 30 rows at scale 3), not an ellipsis's dots.
void counterFour(const Trace& trace)
{
    Json stack = trace.dump("shown")["router"]["stack"];
    EXPECT_EQ(stack["counter"], 4);
    EXPECT_EQ(stack["counterDrawn"], "4");
    support::PNGPixels picture = support::readPNGBytes(trace.frame("router.png"));
    ASSERT_FALSE(picture.rgba.empty());
    // The counter stands under the stack symbol, in the cell's lower half.
    EXPECT_GE(whiteRows(picture, { 88.93 - 12, 677.93 + 3, 24, 18 }), 20);
}

// One second into the demo's fast swipe SpringBoard carries clock's card, shrunk, with its own
// status bar; the home screen's status bar, whose battery would stand right of the card at
// (346 to 388, 14 to 34), is not drawn beside it: there only the dark wallpaper shows.
void fastSwipeStatusBar(const Trace& trace)
{
    EXPECT_EQ(trace.dump("carried")["springboard"]["carried"], clockApp);
    support::PNGPixels picture = support::readPNGBytes(trace.frame("fast-swipe.png"));
    ASSERT_FALSE(picture.rgba.empty());
    EXPECT_EQ(whiteRows(picture, { 346, 14, 42, 20 }), 0) << "a second status bar beside the card";
}

// A swipe that begins over SpringBoard's deck must not give clock's record a picture of the
// deck. Both scenarios end showing clock's card over mail; this one went through the deck
// first, the reference did not. The frames are equal pixel for pixel exactly when clock's
// pictures are.
void deckSnapshot(const Trace& trace)
{
    ASSERT_EQ(trace.dump("deck")["deck"].size(), 3u) << "the deck stood when the swipe began";
    EXPECT_EQ(trace.dump("on clock")["card"]["bundleID"], clockApp);
    std::string reference = playScenario("deck-snapshot-reference.json").frame("card.png");
    ASSERT_FALSE(reference.empty());
    EXPECT_TRUE(trace.frame("card.png") == reference) << "clock's card shows something else than the picture taken without the deck";
}

class AroundTheSwitch : public ScenarioRows { };

TEST_P(AroundTheSwitch, ShowsWhatTheFingerDid) { playRow(); }

INSTANTIATE_TEST_SUITE_P(Switch, AroundTheSwitch,
    ::testing::Values(ScenarioCase { "ReleaseTheRouterKeptMovesNothingOfSpringBoard", "kept-release.json", keptRelease },
        ScenarioCase { "LaunchFromACellShowsTheLaunchedApplicationAtOnce", "launch-from-cell.json", launchFromCell },
        ScenarioCase { "CloseTakesTheScreenAwayBeforeAQuickNewSwipe", "close-then-swipe.json", closeThenSwipe },
        ScenarioCase { "SwipeOverTheDeckLeavesTheRecordsPictureOfItsApplication", "deck-snapshot.json", deckSnapshot },
        ScenarioCase { "EveryDeckCardTakesATapOnItsStrip", "deck-taps.json", deckTaps },
        ScenarioCase { "StackCounterOfFourIsDrawnAsItsNumber", "counter-four.json", counterFour },
        ScenarioCase { "FastSwipeShowsOneStatusBar", "fast-swipe-status-bar.json", fastSwipeStatusBar },
        ScenarioCase { "ReleaseOverTheStackCellMakesAnEmptyLaunchRequest", "stack-cell-release.json", stackCellRequest }),
    ScenarioCaseName);

}
