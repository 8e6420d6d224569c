// SpringBoard's own switcher after the extension hands a fast swipe back: where the finger
// lifts decides whether the application comes back, the deck of recent applications stays on
// screen or the home screen shows; taps on the deck's cards and on the home screen's icons
// launch what they show. Played through sbsim with the real extension.

#include "ScenarioApplications.h"
#include "SwitchTrace.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace switchtests;
using Strings = std::vector<std::string>;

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

// The cases share one run of the scenario (it plays on the receiver address of its own).
const HandBackCase cases[] = {
    // A tap on the home screen's place of an icon does nothing while an application covers it.
    { "IconUnderAnApplication", "", "icon under an application", notes, std::nullopt, { mail, notes } },
    { "ShortReleaseReturnsToTheApplication", "icon under an application", "short release", notes, std::nullopt, {} },
    { "RealRiseLeavesTheDeck", "short release", "real rise", notes, Strings { mail, notes }, {} },
    // The deck stays until a tap: a swipe over it picks no card up.
    { "SwipeOverTheDeckKeepsIt", "real rise", "swipe over the deck", notes, Strings { mail, notes }, {} },
    { "TapOnTheOlderCardLaunchesIt", "swipe over the deck", "older card", mail, std::nullopt, { mail } },
    { "TapOnTheFrontCardLaunchesIt", "older card", "front card", mail, std::nullopt, { mail } },
    { "TapBesideTheCardsGoesHome", "front card", "beside the cards", std::nullopt, std::nullopt, {} },
    { "LongRiseGoesHome", "beside the cards", "long rise", std::nullopt, std::nullopt, { mail } },
    { "TapOnNoIconDoesNothing", "long rise", "nothing there", std::nullopt, std::nullopt, {} },
    { "TapOnAnIconLaunchesIt", "nothing there", "icon", maps, std::nullopt, { maps } },
};

TEST(HandBackScenario, EachEndAndTapAsTheFingerSays)
{
    Trace trace = playScenario("handback.json");
    for (const HandBackCase& expected : cases) {
        SCOPED_TRACE(expected.name);
        Json dump = trace.dump(expected.dump);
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
        for (auto& event : trace.between(expected.from, expected.dump).named("launch"))
            launches.push_back(event.at("bundleID").get<std::string>());
        EXPECT_EQ(launches, expected.launches);
    }

    // The extension hands every one of these swipes back, so SpringBoard's own callbacks see
    // the updates and the ends.
    Strings calls;
    for (auto& event : trace.between("icon under an application", "short release").named("springboard"))
        calls.push_back(event.at("call").get<std::string>());
    EXPECT_EQ(calls, (Strings { "didBeginGesture", "didUpdateGesture", "didEndGesture" }));
}

}
