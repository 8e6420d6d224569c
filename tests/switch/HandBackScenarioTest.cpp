// SpringBoard's own switcher after the extension hands a fast swipe back: where the finger
// lifts decides whether the application comes back, the deck of recent applications stays on
// screen or the home screen shows; taps on the deck's cards and on the home screen's icons
// launch what they show. Played through sbsim with the real extension.

#include "SwitchTrace.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

constexpr const char* mail = "com.example.mail";
constexpr const char* notes = "com.example.notes";
constexpr const char* maps = "com.example.maps";

// One stretch of handback.json, from the dump before it to its own dump. The swipes rise from
// y = 830: by 50 points (short), by 230 (real) and by 530 (past most of the 844-point screen).
// The deck's front card, the application that was in front, stands in the middle of the screen
// (74 to 316 across, 160 to 684 down); the next older card stands to its left, showing from x
// = -59 to 74.
struct HandBackCase {
    const char* name;
    const char* from;
    const char* dump;
    std::optional<std::string> frontMost;
    std::optional<Strings> deck;
    Strings launches;
};

class HandBack : public ::testing::TestWithParam<HandBackCase> {
protected:
    static const Trace& trace()
    {
        static Trace played = playScenario("handback.json");
        return played;
    }
};

TEST_P(HandBack, EndsAsTheFingerAndTheTapSay)
{
    const HandBackCase& expected = GetParam();
    Json dump = trace().dump(expected.dump);
    ASSERT_TRUE(dump.is_object());
    if (expected.frontMost)
        EXPECT_EQ(dump.at("frontMost"), *expected.frontMost);
    else
        EXPECT_TRUE(dump.at("frontMost").is_null()) << dump.at("frontMost");
    if (expected.deck)
        EXPECT_EQ(dump.at("deck"), Json(*expected.deck));
    else
        EXPECT_TRUE(dump.at("deck").is_null()) << dump.at("deck");
    Strings launches;
    for (auto& event : trace().between(expected.from, expected.dump).named("launch"))
        launches.push_back(event.at("bundleID").get<std::string>());
    EXPECT_EQ(launches, expected.launches);
}

INSTANTIATE_TEST_SUITE_P(Switch, HandBack,
    ::testing::Values(
        // A tap on the home screen's place of an icon does nothing while an application covers it.
        HandBackCase { "IconUnderAnApplication", "", "icon under an application", notes, std::nullopt, { mail, notes } },
        HandBackCase { "ShortReleaseReturnsToTheApplication", "icon under an application", "short release", notes, std::nullopt, {} },
        HandBackCase { "RealRiseLeavesTheDeck", "short release", "real rise", notes, Strings { mail, notes }, {} },
        // The deck stays until a tap: a swipe over it picks no card up.
        HandBackCase { "SwipeOverTheDeckKeepsIt", "real rise", "swipe over the deck", notes, Strings { mail, notes }, {} },
        HandBackCase { "TapOnTheOlderCardLaunchesIt", "swipe over the deck", "older card", mail, std::nullopt, { mail } },
        HandBackCase { "TapOnTheFrontCardLaunchesIt", "older card", "front card", mail, std::nullopt, { mail } },
        HandBackCase { "TapBesideTheCardsGoesHome", "front card", "beside the cards", std::nullopt, std::nullopt, {} },
        HandBackCase { "LongRiseGoesHome", "beside the cards", "long rise", std::nullopt, std::nullopt, { mail } },
        HandBackCase { "TapOnNoIconDoesNothing", "long rise", "nothing there", std::nullopt, std::nullopt, {} },
        HandBackCase { "TapOnAnIconLaunchesIt", "nothing there", "icon", maps, std::nullopt, { maps } }),
    [](const ::testing::TestParamInfo<HandBackCase>& info) { return std::string(info.param.name); });

// The extension hands every one of these swipes back, so SpringBoard's own callbacks see the
// updates and the ends.
TEST(HandBackScenario, SpringBoardSeesTheHandedBackUpdates)
{
    Trace trace = playScenario("handback.json");
    Strings calls;
    for (auto& event : trace.between("icon under an application", "short release").named("springboard"))
        calls.push_back(event.at("call").get<std::string>());
    EXPECT_EQ(calls, (Strings { "didBeginGesture", "didUpdateGesture", "didEndGesture" }));
}

}
