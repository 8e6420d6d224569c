// The overlay in its real host: SpringBoard simulated in this process with the built module
// loaded from a root of the test's own, so that the blur, the router and the card are the
// ones the extension builds in the deck switcher's pass-through view, placed by the host's
// own constraints. The views are reached through the names the module exports.
//
// On the default screen (390 by 844, safe area from 47 points down) the expected frames are
// worked out by hand from the host's constraints: the router 300 square, centred across
// ((390 - 300) / 2 = 45), its bottom 90 below the host's (844 + 90 - 300 = 634); the card 16 in
// from each side (358 wide), from 47 + 16 = 63 down to 32 above the router (602, so 539
// high); the blur over the whole host.

#include <quartz/Clock.h>
#include <runtime/MsgSend.h>
#include <springboard/SBDeckSwitcherViewController.h>
#include <springboard/SpringBoard.h>
#include <support/GeometryExpectations.h>
#include <support/TemporaryFolder.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UILabel.h>
#include <uikit/UIScreen.h>
#include <uikit/UIView.h>

#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Mail and notes each come to the front once with a swipe released over nothing, so that each
// has a record; then the home screen.
constexpr std::string_view setUp = R"json({
  "apps": [
    {"bundleID": "com.example.mail", "name": "Mail"},
    {"bundleID": "com.example.notes", "name": "Notes"}
  ],
  "steps": [
    {"launch": "com.example.mail"}, {"swipe": "begin", "x": 195, "y": 830}, {"advance": 0.1}, {"swipe": "end", "x": 195, "y": 830}, {"advance": 1},
    {"launch": "com.example.notes"}, {"swipe": "begin", "x": 195, "y": 830}, {"advance": 0.1}, {"swipe": "end", "x": 195, "y": 830}, {"advance": 1},
    {"home": true}
  ]
})json";

constexpr std::string_view showMail = R"json({
  "steps": [
    {"swipe": "begin", "x": 195, "y": 830}, {"swipe": "update", "x": 195, "y": 634, "peakSpeed": 100}, {"advance": 1.5}
  ]
})json";

using support::expectRect;

class OverlayHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::path libraries = m_root.path() / "Library/MobileSubstrate/DynamicLibraries";
        fs::create_directories(libraries);
        fs::create_directories(m_root.path() / "Library/Preferences");
        fs::copy_file(NIMBREL_MODULE_PATH, libraries / "Nimbrel.dylib");
        fs::copy_file(NIMBREL_FILTER_PATH, libraries / "Nimbrel.plist");

        sbsim::ScenarioError error;
        std::optional<sbsim::Scenario> parsed = sbsim::parseScenario(setUp, error);
        ASSERT_TRUE(parsed) << error.pointer << ": " << error.expected;
        m_scenario = *parsed;
        sbsim::SimulatorOptions options;
        options.root = m_root.path();
        options.framesFolder = m_root.path();
        m_simulator = std::make_unique<sbsim::Simulator>(m_scenario, std::move(options), m_trace);
        std::string message;
        ASSERT_TRUE(m_simulator->start(message)) << message;
        for (const sbsim::Step& step : m_scenario.steps)
            play(step);
        ASSERT_NE(blur(), nullptr) << "the extension built no overlay";
        ASSERT_NE(router(), nullptr);
        ASSERT_NE(card(), nullptr);
    }

    void play(const sbsim::Step& step)
    {
        std::string message;
        ASSERT_TRUE(m_simulator->playStep(step, message)) << message;
    }

    UIView* exported(const char* name) const { return objectCast<UIView>(m_simulator->symbols().object(name)); }
    UIView* blur() const { return exported("nimbrelBackgroundBlurView"); }
    UIView* router() const { return exported("router"); }
    UIView* card() const { return exported("container"); }
    UIView* host() const { return m_simulator->springBoard()->deckSwitcherViewController()->passThroughView(); }

    // Brings the overlay up with the finger on mail's cell (notes is in front, so mail is the
    // only cell, straight above the router's centre) and lets the show and the card's
    // cross-fade run out.
    void showMailsCard()
    {
        sbsim::ScenarioError error;
        std::optional<sbsim::Scenario> steps = sbsim::parseScenario(showMail, error);
        ASSERT_TRUE(steps) << error.pointer << ": " << error.expected;
        for (const sbsim::Step& step : steps->steps)
            play(step);
    }

    support::TemporaryFolder m_root { "nimbrel-overlay-host" };
    std::ostringstream m_traceText;
    sbsim::Trace m_trace { m_traceText, [] { return CAClock::shared().now(); } };
    sbsim::Scenario m_scenario;
    std::unique_ptr<sbsim::Simulator> m_simulator;
};

TEST_F(OverlayHostTest, TheHostPlacesTheBlurTheRouterAndTheCard)
{
    ASSERT_EQ(blur()->superview(), host());
    ASSERT_EQ(router()->superview(), host());
    ASSERT_EQ(card()->superview(), host());
    expectRect(host()->bounds(), CGRectMake(0, 0, 390, 844));

    expectRect(blur()->frame(), CGRectMake(0, 0, 390, 844));
    expectRect(card()->frame(), CGRectMake(16, 63, 358, 539));
    // The router springs open by its transform, so its place is its centre and its bounds.
    expectRect(router()->bounds(), CGRectMake(0, 0, 300, 300));
    EXPECT_NEAR(router()->center().x, 45 + 150, 1e-9);
    EXPECT_NEAR(router()->center().y, 634 + 150, 1e-9);

    // Shown, the router is at its full size: the frame the constraints give, and its centre 60
    // above the screen's bottom in the window.
    showMailsCard();
    EXPECT_EQ(router()->alpha(), 1);
    expectRect(router()->frame(), CGRectMake(45, 634, 300, 300));
    CGPoint centre = router()->convertPointToView(CGPointMake(150, 150), nullptr);
    EXPECT_NEAR(centre.x, 195, 1e-9);
    EXPECT_NEAR(centre.y, 784, 1e-9);
    expectRect(card()->frame(), CGRectMake(16, 63, 358, 539));
}

TEST_F(OverlayHostTest, TheHostTiesTheOverlayToItselfOnce)
{
    // Those between the three views and the host are held by the host, the router's two size
    // constants by the router; no other constraint of the host's names them, so the host made
    // its set once.
    const std::set<Object*> overlay { blur(), router(), card() };
    std::size_t held = 0;
    Ref<NSArray> hostConstraints = host()->constraints();
    for (const Ref<Object>& object : *hostConstraints) {
        auto* constraint = objectCast<NSLayoutConstraint>(object.get());
        if (constraint && (overlay.count(constraint->firstItem()) || overlay.count(constraint->secondItem())))
            ++held;
    }
    EXPECT_EQ(held, 10u);
    std::size_t sizes = 0;
    Ref<NSArray> routerConstraints = router()->constraints();
    for (const Ref<Object>& object : *routerConstraints) {
        auto* constraint = objectCast<NSLayoutConstraint>(object.get());
        if (constraint && constraint->firstItem() == router() && !constraint->secondItem()) {
            ++sizes;
            EXPECT_EQ(constraint->constant(), 300);
        }
    }
    EXPECT_EQ(sizes, 2u);
    for (UIView* view : { blur(), router(), card() })
        EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints());
}

TEST_F(OverlayHostTest, TheCardFollowsTheSafeArea)
{
    // A screen whose safe area starts 20 points down: the card's top follows, its bottom stays
    // 32 above the router.
    UIScreen::configureMainScreen(CGSizeMake(390, 844), 3, UIEdgeInsetsMake(20, 0, 34, 0));
    expectRect(card()->frame(), CGRectMake(16, 36, 358, 602 - 36));
    expectRect(blur()->frame(), CGRectMake(0, 0, 390, 844));
    EXPECT_NEAR(router()->center().y, 784, 1e-9);
}

// The card's own constraints at the size the host gives it, with a record of the simulated
// SpringBoard in it: the snapshot (and the plate behind it) from 16 to 358 - 16 across and 16
// down to 539 - 85 = 454; the row 45 high with its bottom 16 above the card's (478 to 523),
// centred, as wide as the icon, the gap and the wider label.
TEST_F(OverlayHostTest, TheCardLaysOutItsRecordAtTheHostsSize)
{
    showMailsCard();
    auto* snapshot = objectCast<UIView>(msgSend<Ref<Object>>(card(), NIM_SEL("snapshotImageView")).get());
    auto* plate = objectCast<UIView>(msgSend<Ref<Object>>(card(), NIM_SEL("dropShadowView")).get());
    auto* row = objectCast<UIView>(msgSend<Ref<Object>>(card(), NIM_SEL("bottomViewContainer")).get());
    auto* icon = objectCast<UIView>(msgSend<Ref<Object>>(card(), NIM_SEL("applicationIconImageView")).get());
    auto* name = objectCast<UILabel>(msgSend<Ref<Object>>(card(), NIM_SEL("applicationNameLabel")).get());
    auto* bundleID = objectCast<UILabel>(msgSend<Ref<Object>>(card(), NIM_SEL("applicationBundleIDLabel")).get());
    ASSERT_TRUE(snapshot && plate && row && icon && name && bundleID);
    ASSERT_NE(bundleID->text(), nullptr);
    EXPECT_EQ(bundleID->text()->utf8(), "com.example.mail");
    EXPECT_EQ(card()->alpha(), 1);

    expectRect(snapshot->frame(), CGRectMake(16, 16, 326, 438));
    expectRect(plate->frame(), CGRectMake(16, 16, 326, 438));
    double width = 45 + 8 + std::max(name->intrinsicContentSize().width, bundleID->intrinsicContentSize().width);
    ASSERT_LT(width, 326) << "both labels fit, so the row is not bounded by the card";
    expectRect(row->frame(), CGRectMake((358 - width) / 2, 478, width, 45));
    expectRect(icon->frame(), CGRectMake(0, 0, 45, 45));
    expectRect(name->frame(), CGRectMake(53, 0, width - 53, name->intrinsicContentSize().height));
    expectRect(bundleID->frame(),
        CGRectMake(53, 45 - bundleID->intrinsicContentSize().height, width - 53, bundleID->intrinsicContentSize().height));
}

}
