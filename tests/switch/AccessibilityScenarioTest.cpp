// The phone's accessibility settings, played through sbsim with the real extension: reduce
// motion turns the show and the hide into a 0.2-second fade that never scales the router, with
// the flags and the 2000 rule following the shorter show; with the screen reader on, the dump
// reads the overlay's elements and the finger's way over the cells is announced.
//
// In the show-and-hide scenarios notes is in front at the show that begins at t = 2.2, with
// mail's cell on the router; the swipe ends at 3.2, which starts the hide. Dumps named
// "show+T" and "hide+T" stand T seconds after the begin and the end.

#include "SwitchTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

constexpr double fadeDuration = 0.2;
const double samples[] = { 0, 0.05, 0.1, 0.15, 0.2, 0.3, 0.95 };

// The platform's ease-in-out curve, worked out here from its control points (0.42, 0) and
// (0.58, 1): the progress at a fraction of the duration.
double easeInOut(double fraction)
{
    if (fraction <= 0)
        return 0;
    if (fraction >= 1)
        return 1;
    auto bezier = [](double s, double p1, double p2) { return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s; };
    double low = 0;
    double high = 1;
    for (int i = 0; i < 60; ++i) {
        double mid = (low + high) / 2;
        (bezier(mid, 0.42, 0.58) < fraction ? low : high) = mid;
    }
    return bezier((low + high) / 2, 0, 1);
}

std::string label(const char* phase, double t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s+%g", phase, t);
    return text;
}

TEST(AccessibilityScenario, WithReduceMotionTheShowAndTheHideFadeWithoutScaling)
{
    Trace trace = playScenario("reduce-motion-show-hide.json");
    for (double t : samples) {
        SCOPED_TRACE(label("show", t));
        Json dump = trace.dump(label("show", t));
        EXPECT_EQ(dump["reduceMotion"], true);
        EXPECT_EQ(dump["router"]["drawn"]["scale"], Json::parse("[1, 1]")) << "the router is never drawn scaled";
        EXPECT_EQ(dump["router"]["scale"], Json::parse("[1, 1]"));
        double progress = easeInOut(t / fadeDuration);
        EXPECT_NEAR(dump["router"]["drawn"]["alpha"].get<double>(), progress, 1e-3);
        EXPECT_NEAR(dump["blur"]["drawn"]["alpha"].get<double>(), 0.7 * progress, 1e-3);
        EXPECT_EQ(dump["router"]["alpha"], 1) << "the model values are the end values from the start";
        EXPECT_EQ(dump["blur"]["alpha"], 0.7);
        bool completed = t >= fadeDuration;
        EXPECT_EQ(dump["flags"]["handleRouterGestures"], completed);
        EXPECT_EQ(dump["flags"]["routerViewIsPresented"], completed);
    }
    for (double t : samples) {
        SCOPED_TRACE(label("hide", t));
        Json dump = trace.dump(label("hide", t));
        EXPECT_EQ(dump["router"]["drawn"]["scale"], Json::parse("[1, 1]"));
        EXPECT_EQ(dump["router"]["scale"], Json::parse("[1, 1]")) << "the hide leaves the router at its size, transparent";
        double remaining = 1 - easeInOut(t / fadeDuration);
        EXPECT_NEAR(dump["router"]["drawn"]["alpha"].get<double>(), remaining, 1e-3);
        EXPECT_NEAR(dump["blur"]["drawn"]["alpha"].get<double>(), 0.7 * remaining, 1e-3);
        EXPECT_LE(dump["card"]["drawn"]["alpha"].get<double>(), remaining + 1e-3) << "the card fades out with the rest";
        EXPECT_EQ(dump["router"]["alpha"], 0);
        bool completed = t >= fadeDuration;
        EXPECT_EQ(dump["flags"]["handleRouterGestures"], !completed);
        EXPECT_EQ(dump["flags"]["routerViewIsPresented"], !completed);
        if (completed) {
            EXPECT_EQ(dump["card"]["record"], Json(nullptr)) << "the hide's completion cleared the card";
        }
    }
}

// The same steps with reduce motion off: the spring's delay, its growing router and its 0.9 s
// to completion, so the dumps above tell the two apart.
TEST(AccessibilityScenario, WithoutReduceMotionTheRouterStillSprings)
{
    Trace trace = playScenario("spring-show-hide.json");
    Json waiting = trace.dump("show+0.1");
    EXPECT_EQ(waiting["reduceMotion"], false);
    EXPECT_EQ(waiting["router"]["drawn"]["scale"], Json::parse("[0, 0]")) << "still in the spring's delay";
    EXPECT_EQ(waiting["router"]["drawn"]["alpha"], 0);
    Json growing = trace.dump("show+0.3");
    double scale = growing["router"]["drawn"]["scale"][0].get<double>();
    EXPECT_GT(scale, 0);
    EXPECT_LT(scale, 1);
    EXPECT_EQ(growing["flags"]["handleRouterGestures"], false);
    EXPECT_EQ(trace.dump("show+0.95")["flags"]["handleRouterGestures"], true);
    Json shrinking = trace.dump("hide+0.3");
    EXPECT_LT(shrinking["router"]["drawn"]["scale"][0].get<double>(), 1);
    EXPECT_EQ(shrinking["flags"]["routerViewIsPresented"], true) << "the spring hide takes 0.9 s";
    EXPECT_EQ(trace.dump("hide+0.95")["router"]["scale"], Json::parse("[0, 0]"));
}

// The 2000 rule with reduce motion: before the show completes (0.2 s after the begin) an update
// is the router's only while it is slower than 2000; afterwards at any speed.
struct SpeedCase {
    const char* scenario;
    const char* name;
    bool presented;
    bool routed;
};

class ReduceMotionSpeed : public ::testing::TestWithParam<SpeedCase> { };

TEST_P(ReduceMotionSpeed, TheShowCompletesBeforeTheRouterTakesFastUpdates)
{
    const SpeedCase& expected = GetParam();
    Trace trace = playScenario(expected.scenario);
    Json before = trace.dump("before");
    EXPECT_EQ(before["flags"]["handleRouterGestures"], expected.presented);
    EXPECT_EQ(before["flags"]["routerViewIsPresented"], expected.presented);
    Trace update = trace.between("before", "after");
    Json after = trace.dump("after");
    if (expected.routed) {
        EXPECT_EQ(update.outline(), Strings { "haptic:1" }) << "no post, no SpringBoard update; the card's tick";
        EXPECT_EQ(after["router"]["cells"][0]["selected"], true);
    } else {
        EXPECT_EQ(update.outline(), (Strings { "notification:HideNimbrelView", "springboard:didUpdateGesture" }));
        EXPECT_EQ(after["router"]["alpha"], 0);
        EXPECT_EQ(after["flags"]["handleRouterGestures"], false);
    }
}

INSTANTIATE_TEST_SUITE_P(Switch, ReduceMotionSpeed,
    ::testing::Values(SpeedCase { "reduce-motion-speed-2000-before.json", "Exactly2000Before", false, false },
        SpeedCase { "reduce-motion-speed-1999-before.json", "JustBelow2000Before", false, true },
        SpeedCase { "reduce-motion-speed-2000-after.json", "Exactly2000After", true, true }),
    [](const auto& each) { return std::string(each.param.name); });

// Calendar in front; the other five applications, each in front at an earlier show, stand on
// the circle with the most recent (photos) on the right.
TEST(AccessibilityScenario, WithTheScreenReaderTheDumpReadsTheOverlayInOrder)
{
    Trace trace = playScenario("voiceover.json");
    Json dump = trace.dump("card shown");
    EXPECT_EQ(dump["voiceOver"], true);
    EXPECT_EQ(dump["reduceMotion"], false);
    ASSERT_TRUE(dump["accessibility"].is_array());

    struct Expected {
        const char* label;
        Json traits;
        double side;
    };
    const Json button = Json::parse(R"(["button"])");
    const Json text = Json::parse(R"(["staticText"])");
    const Expected expected[] = {
        { "6 apps", text, 60 },
        { "Mail", button, 60 },
        { "Notes", button, 60 },
        { "Maps", button, 60 },
        { "Clock", button, 60 },
        { "Photos", button, 60 },
        { "Previous app", button, 48 },
        { "Search", button, 48 },
        { "Close app", button, 48 },
        { "Maps, com.example.maps", text, 0 },
    };
    const Json& read = dump["accessibility"];
    ASSERT_EQ(read.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(read[i]["label"], expected[i].label);
        EXPECT_EQ(read[i]["traits"], expected[i].traits);
        ASSERT_EQ(read[i]["frame"].size(), 4u);
        if (expected[i].side > 0) {
            EXPECT_EQ(read[i]["frame"][2], expected[i].side);
            EXPECT_EQ(read[i]["frame"][3], expected[i].side);
        }
    }
    // Frames in window points: the router's centre stands at (195, 784), Maps' cell 38.82 to
    // the right of it and 144.89 above, the search button 75 above.
    EXPECT_EQ(read[3]["frame"], Json::parse("[203.82, 609.11, 60, 60]"));
    EXPECT_EQ(read[7]["frame"], Json::parse("[171, 685, 48, 48]"));
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_LT(read[i - 1]["frame"][0].get<double>(), read[i]["frame"][0].get<double>()) << "left to right along the circle";

    EXPECT_EQ(trace.dump("hidden")["accessibility"], Json::array()) << "a hidden overlay reads nothing";
}

// Maps in front; notes' cell on the right, mail's on the left. The finger rests below the
// cells, reaches notes, moves a little on it and goes on to mail.
TEST(AccessibilityScenario, TheFingerCrossingTwoCellsIsAnnounced)
{
    Trace trace = playScenario("voiceover-crossing.json");
    auto texts = [](const Trace& part) {
        Strings out;
        for (const Json& event : part.named("announcement"))
            out.push_back(event["text"].get<std::string>());
        return out;
    };
    EXPECT_EQ(texts(trace.between("", "none")), Strings {}) << "no cell was reached yet";
    EXPECT_EQ(texts(trace.between("none", "notes")), Strings { "Notes" });
    EXPECT_EQ(texts(trace.between("notes", "notes again")), Strings {}) << "staying on a cell says nothing more";
    EXPECT_EQ(texts(trace.between("notes again", "mail")), Strings { "Mail" });
    EXPECT_EQ(trace.between("none", "notes").outline(), Strings { "haptic:1" }) << "the card's tick comes as without the screen reader";
}

// The crossing above with both settings off: the cells are selected and the card ticks, but
// nothing is said and no dump lists elements.
TEST(AccessibilityScenario, WithBothSettingsOffNothingIsAnnouncedOrListed)
{
    Trace trace = playScenario("crossing-silent.json");
    EXPECT_EQ(trace.dump("mail")["router"]["cells"][0]["selected"], true) << "the finger did reach mail's cell";
    EXPECT_EQ(trace.between("none", "notes").outline(), Strings { "haptic:1" });
    EXPECT_TRUE(trace.named("announcement").empty());
    for (const Json& dump : trace.named("dump")) {
        EXPECT_EQ(dump["reduceMotion"], false);
        EXPECT_EQ(dump["voiceOver"], false);
        EXPECT_FALSE(dump.contains("accessibility"));
    }
}

}
