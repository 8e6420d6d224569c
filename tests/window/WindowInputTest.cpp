// The window's input handling without a window: mouse events become the switcher swipe's
// begin, updates and end with the gesture's peak speed, and keys become steps and commands.

#include "WindowInput.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sbsim;

namespace {

// Gives each caller a fresh input on a screen 844 points high, so no press or peak speed leaks
// from one case into the next. The order of the applications matters: the digit keys and the M key
// pick from this list by position, so changing the defaults changes what those tests expect.
WindowInput makeInput(std::vector<std::string> apps = { "com.example.mail", "com.example.notes", "com.example.music" })
{
    WindowInputSettings settings;
    settings.screenHeight = 844;
    settings.apps = std::move(apps);
    return WindowInput(settings);
}

// Checks that one mouse event gave exactly one swipe step. The phases expected by the callers are
// 1 for begin, 2 for update and 3 for end. Coordinates are compared exactly because they should
// pass through untouched, while the peak comes out of a root and a division and gets a small
// tolerance.
void expectSwipe(const std::vector<WindowCommand>& commands, SwipeStage stage, double x, double y, std::uint64_t phase, double peak)
{
    // This has to be fatal: reading the first element of an empty vector is undefined. A fatal
    // failure leaves only this helper, and the calling test carries on with its next event.
    ASSERT_EQ(commands.size(), 1u);
    const WindowCommand& command = commands[0];
    ASSERT_EQ(command.kind, WindowCommand::Kind::Play);
    EXPECT_EQ(command.step.kind, StepKind::Swipe);
    EXPECT_EQ(command.step.stage, stage);
    EXPECT_FALSE(command.step.nullGesture);
    EXPECT_FALSE(command.step.at) << "a window step plays at the clock's time";
    EXPECT_EQ(command.step.x, x);
    EXPECT_EQ(command.step.y, y);
    EXPECT_EQ(command.step.phase, phase);
    EXPECT_NEAR(command.step.peakSpeed, peak, 1e-9);
}

}

TEST(WindowInput, SlowDragFromTheEdgeBeginsUpdatesAndEndsWithThePeakSoFar)
{
    WindowInput input = makeInput();
    EXPECT_TRUE(input.mouseDown(2.0, 195, 830).empty()) << "a press alone is not the swipe";
    // (195,830)->(200,810) in 0.1 s: sqrt(5^2 + 20^2) / 0.1.
    expectSwipe(input.mouseMove(2.1, 200, 810), SwipeStage::Begin, 200, 810, 1, std::sqrt(425.0) / 0.1);
    EXPECT_TRUE(input.isSwiping());
    // Over the three events so far: (195,830)->(215,760) in 0.3 s.
    expectSwipe(input.mouseMove(2.3, 215, 760), SwipeStage::Update, 215, 760, 2, std::sqrt(400.0 + 4900.0) / 0.3);
    // (195,830)->(234,640) in 0.6 s.
    double last = std::sqrt(39.0 * 39.0 + 190.0 * 190.0) / 0.6;
    // The three speeds rise, about 206, 243 and 323 points a second, so the newest one is also the
    // peak each time.
    expectSwipe(input.mouseMove(2.6, 234, 640), SwipeStage::Update, 234, 640, 2, last);
    // A release where the pointer already is adds no motion.
    expectSwipe(input.mouseUp(3.0, 234, 640), SwipeStage::End, 234, 640, 3, last);
    EXPECT_FALSE(input.isSwiping());
    EXPECT_LT(last, 2000) << "the drag must stay a slow one for the extension";
}

// The speeds are 6500, 6750 and about 8833 points a second. The release is the fourth event, so
// the press is still within the span measured, and leaving the release out would keep the peak at
// 6750.
TEST(WindowInput, FlickIsFastAndTheReleaseElsewhereCountsAsMotion)
{
    WindowInput input = makeInput();
    input.mouseDown(0.5, 195, 830);
    expectSwipe(input.mouseMove(0.52, 195, 700), SwipeStage::Begin, 195, 700, 1, 130 / 0.02);
    expectSwipe(input.mouseMove(0.54, 195, 560), SwipeStage::Update, 195, 560, 2, 270 / 0.04);
    // The release 260 points further on: (195,830)->(195,300) over 0.06 s.
    expectSwipe(input.mouseUp(0.56, 195, 300), SwipeStage::End, 195, 300, 3, 530 / 0.06);
}

TEST(WindowInput, SpeedIsTakenOverTheLastFourEventsAndThePeakNeverFalls)
{
    WindowInput input = makeInput();
    input.mouseDown(0.0, 100, 840);
    input.mouseMove(0.1, 100, 830);
    input.mouseMove(0.2, 100, 820);
    input.mouseMove(0.3, 100, 810);
    // Over (0.1, 830) .. (0.4, 700): 130 / 0.3. Over all five it would be 140 / 0.4, over the
    // last two 110 / 0.1.
    input.mouseMove(0.4, 100, 700);
    // The candidates are far enough apart to tell the spans: four events give about 433, all five
    // 350 and the last two 1100.
    EXPECT_NEAR(input.peakSpeed(), 130 / 0.3, 1e-9);
    // Slower motion afterwards leaves the peak where it was.
    input.mouseMove(1.4, 100, 690);
    // The last four events now run from (0.2, 820) to (1.4, 690), about 108 points a second, well
    // below the peak already reached.
    EXPECT_NEAR(input.peakSpeed(), 130 / 0.3, 1e-9);
    // Two events at one time say nothing about speed.
    input.mouseMove(1.4, 100, 600);
    EXPECT_TRUE(std::isfinite(input.peakSpeed()));
}

// The edge includes its boundary: 844 - 40 = 804 still counts, and 803.5 does not. Within the edge
// the pointer must also rise, so an unchanged or growing y begins nothing.
TEST(WindowInput, OnlyAPressNearTheBottomEdgeThatMovesUpIsTheSwipe)
{
    struct Case {
        const char* name;
        double pressY;
        double moveY;
        bool begins;
    };
    // The edge is the bottom 40 points of 844: from y = 804 down.
    const Case cases[] = {
        { "inside the edge, up", 830, 800, true },
        { "on the edge's boundary, up", 804, 790, true },
        { "just above the edge, up", 803.5, 700, false },
        { "inside the edge, down", 820, 830, false },
        { "inside the edge, sideways", 820, 820, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowInput input = makeInput();
        EXPECT_TRUE(input.mouseDown(1, 150, c.pressY).empty());
        EXPECT_EQ(input.mouseMove(1.1, 160, c.moveY).size(), c.begins ? 1u : 0u);
        // The release yields the swipe's end only if a swipe began. In the other cases it must not
        // turn into a tap either: the pointer ends 10 points to the side of the press, which
        // already reaches the tap's slop.
        EXPECT_EQ(input.mouseUp(1.2, 160, c.moveY).size(), c.begins ? 1u : 0u);
    }
}

TEST(WindowInput, SidewaysFirstThenUpBeginsLaterAndANewPressStartsAfresh)
{
    WindowInput input = makeInput();
    input.mouseDown(0, 100, 830);
    EXPECT_TRUE(input.mouseMove(0.1, 130, 830).empty());
    // The sideways motion is part of the gesture: 30 points in 0.1 s, more than the
    // (100,830)->(130,800) over 0.2 s that follows.
    expectSwipe(input.mouseMove(0.2, 130, 800), SwipeStage::Begin, 130, 800, 1, 30 / 0.1);
    input.mouseUp(0.3, 130, 800);
    // Ending the swipe clears the peak, so its 300 points a second cannot carry over into the next
    // gesture.
    EXPECT_EQ(input.peakSpeed(), 0);

    // Moves without a press are the pointer hovering.
    EXPECT_TRUE(input.mouseMove(0.4, 130, 700).empty());
    EXPECT_TRUE(input.mouseUp(0.5, 130, 700).empty());

    input.mouseDown(1.0, 100, 830);
    // Only the new press and this move count: 10 points in 0.5 s is 20. An old peak, or an event
    // left from the first gesture or the hovering, would give another number.
    expectSwipe(input.mouseMove(1.5, 100, 820), SwipeStage::Begin, 100, 820, 1, 10 / 0.5);
}

// The step carries the release point (106, 305), not the press at (100, 300). Offsets of 6 and 5
// points stay within the slop, while exactly 10 on either axis, in either direction, is already
// too far.
TEST(WindowInput, APressReleasedWithinTheSlopIsATapAtTheRelease)
{
    WindowInput input = makeInput();
    EXPECT_TRUE(input.mouseDown(1.0, 100, 300).empty());
    EXPECT_TRUE(input.mouseMove(1.05, 104, 303).empty()) << "a press away from the bottom edge begins no swipe";
    auto commands = input.mouseUp(1.1, 106, 305);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, WindowCommand::Kind::Play);
    EXPECT_EQ(commands[0].step.kind, StepKind::Tap);
    EXPECT_FALSE(commands[0].step.at) << "a window step plays at the clock's time";
    EXPECT_EQ(commands[0].step.x, 106);
    EXPECT_EQ(commands[0].step.y, 305);

    // Moved as far as the slop on one axis, the press is no tap and gives nothing.
    input.mouseDown(2.0, 100, 300);
    EXPECT_TRUE(input.mouseUp(2.1, 100, 310).empty());
    input.mouseDown(3.0, 100, 300);
    EXPECT_TRUE(input.mouseUp(3.1, 90, 300).empty());
    EXPECT_TRUE(makeInput().mouseUp(4.0, 100, 300).empty()) << "a release without a press is nothing";
}

TEST(WindowInput, DTogglesTheAppearance)
{
    WindowInput input = makeInput();
    PhoneState home;
    for (int key : { 'd', 'D' }) {
        SCOPED_TRACE(key);
        auto commands = input.key(key, home);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].kind, WindowCommand::Kind::ToggleAppearance);
    }
}

// Digits count from one, with 0 standing for the tenth application, hence a list of ten. A digit
// beyond the end of the list gives no command.
TEST(WindowInput, KeysLaunchGoHomeTogglePlayingAndCommandTheWindow)
{
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back("app" + std::to_string(i));
    WindowInput input = makeInput(ten);
    PhoneState home;

    struct LaunchCase {
        int key;
        const char* bundleID;
    };
    for (LaunchCase c : { LaunchCase { '1', "app1" }, LaunchCase { '9', "app9" }, LaunchCase { '0', "app10" } }) {
        SCOPED_TRACE(c.bundleID);
        auto commands = input.key(c.key, home);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].step.kind, StepKind::Launch);
        EXPECT_EQ(commands[0].step.bundleID, std::optional<std::string>(c.bundleID));
    }
    EXPECT_TRUE(makeInput({ "only" }).key('2', home).empty()) << "no second application to launch";

    for (int key : { 'h', 'H' }) {
        auto commands = input.key(key, home);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].step.kind, StepKind::Home);
    }

    struct Simple {
        int key;
        WindowCommand::Kind kind;
    };
    for (Simple c : { Simple { 'p', WindowCommand::Kind::SaveFrame }, Simple { 't', WindowCommand::Kind::TogglePanel },
             Simple { 'r', WindowCommand::Kind::ToggleReduceMotion }, Simple { 'R', WindowCommand::Kind::ToggleReduceMotion },
             Simple { escapeKey, WindowCommand::Kind::Quit } }) {
        SCOPED_TRACE(c.key);
        auto commands = input.key(c.key, home);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].kind, c.kind);
    }
    EXPECT_TRUE(input.key('x', home).empty());
}

// M looks first at what is playing and stops it, even with another application in front. Otherwise
// it plays the front-most one, and on the home screen the first in the list.
TEST(WindowInput, NowPlayingToggles)
{
    struct Case {
        const char* name;
        PhoneState phone;
        std::optional<std::string> plays;
    };
    // Each phone state names the front-most application first and the playing one second. A play
    // step without a bundle ID is the one that stops playback.
    const Case cases[] = {
        { "playing stops", { "com.example.notes", "com.example.music" }, std::nullopt },
        { "the front-most starts", { "com.example.notes", std::nullopt }, "com.example.notes" },
        { "on the home screen the first starts", { std::nullopt, std::nullopt }, "com.example.mail" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto commands = makeInput().key('m', c.phone);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].step.kind, StepKind::Play);
        EXPECT_EQ(commands[0].step.bundleID, c.plays);
    }
    EXPECT_TRUE(makeInput({}).key('m', PhoneState {}).empty()) << "nothing installed, nothing to play";
}
