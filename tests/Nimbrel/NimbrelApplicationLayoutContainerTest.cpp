#include "NimbrelTestSupport.h"

#include <quartz/CALayer.h>
#include <uikit/NSLayoutConstraint.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>

#include <algorithm>
#include <set>

using namespace nimbrel::test;

namespace {

// A card as wide as the host makes it on the default screen (358 points) but shorter than there
// (341 rather than 539); the card at the host's own size is checked in OverlayHostTest.
constexpr CGRect cardFrame { { 16, 63 }, { 358, 341 } };

class NimbrelApplicationLayoutContainerTest : public NimbrelTest {
protected:
    void SetUp() override
    {
        NimbrelTest::SetUp();
        m_card = make<NimbrelApplicationLayoutContainer>();
        m_card->init();
        m_card->setFrame(cardFrame);
        m_window->addSubview(m_card);
        m_a = makeRecord("com.example.alpha", "Alpha");
        m_b = makeRecord("com.example.beta", "Beta");
    }

    double drawnAlpha() const { return m_card->layer()->presentation().opacity; }

    // What the views show: the bundle identifier label's text, or "(null)".
    std::string shownBundleID() const { return text(m_card->applicationBundleIDLabel()->text()); }

    void expectShows(NimbrelApplicationLayoutStruct* record) const
    {
        EXPECT_EQ(m_card->snapshotImageView()->image(), record->snapshot());
        EXPECT_EQ(m_card->applicationIconImageView()->image(), record->icon());
        EXPECT_EQ(text(m_card->applicationNameLabel()->text()), text(record->appName()));
        EXPECT_EQ(shownBundleID(), text(record->appBundleID()));
    }

    Ref<NimbrelApplicationLayoutContainer> m_card;
    Ref<NimbrelApplicationLayoutStruct> m_a;
    Ref<NimbrelApplicationLayoutStruct> m_b;
};

TEST_F(NimbrelApplicationLayoutContainerTest, RightAfterInit)
{
    EXPECT_EQ(m_card->layoutStruct(), nullptr);
    EXPECT_EQ(m_card->snapshotImageView()->image(), nullptr);
    EXPECT_EQ(m_card->applicationIconImageView()->image(), nullptr);
    EXPECT_EQ(m_card->applicationNameLabel()->text(), nullptr);
    EXPECT_EQ(m_card->applicationBundleIDLabel()->text(), nullptr);
    EXPECT_EQ(m_card->backgroundColor(), nullptr);

    // Back to front: row, shadow plate, snapshot; the row holds icon, name, bundle identifier.
    const std::vector<Ref<UIView>>& subviews = m_card->subviewList();
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0].get(), m_card->bottomViewContainer());
    EXPECT_EQ(subviews[1].get(), m_card->dropShadowView());
    EXPECT_EQ(subviews[2].get(), m_card->snapshotImageView());
    const std::vector<Ref<UIView>>& row = m_card->bottomViewContainer()->subviewList();
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].get(), m_card->applicationIconImageView());
    EXPECT_EQ(row[1].get(), m_card->applicationNameLabel());
    EXPECT_EQ(row[2].get(), m_card->applicationBundleIDLabel());

    // The card's constraints, wherever the layout keeps them: one lost or made twice changes
    // their number.
    std::set<Object*> active;
    std::vector<UIView*> views { m_card.get() };
    for (const Ref<UIView>& view : subviews)
        views.push_back(view.get());
    for (const Ref<UIView>& view : row)
        views.push_back(view.get());
    for (UIView* view : views) {
        EXPECT_FALSE(view != m_card.get() && view->translatesAutoresizingMaskIntoConstraints());
        Ref<NSArray> held = view->constraints();
        for (const Ref<Object>& constraint : *held) {
            auto* c = objectCast<NSLayoutConstraint>(constraint.get());
            if (c && c->isActive())
                active.insert(c);
        }
    }
    EXPECT_EQ(active.size(), 22u);
}

TEST_F(NimbrelApplicationLayoutContainerTest, LookOfTheViews)
{
    CALayer* plate = m_card->dropShadowView()->layer();
    EXPECT_TRUE(m_card->dropShadowView()->backgroundColor()->isEqual(UIColor::lightGrayColor()));
    EXPECT_EQ(plate->cornerRadius(), 15);
    EXPECT_FALSE(plate->masksToBounds());
    EXPECT_EQ(plate->shadowOpacity(), 0.5);
    EXPECT_EQ(plate->shadowRadius(), 10);
    EXPECT_TRUE(CGColorEqualToColor(plate->shadowColor(), CGColorCreateSRGB(0, 0, 0, 1).get()));

    EXPECT_EQ(m_card->snapshotImageView()->layer()->cornerRadius(), 15);
    EXPECT_EQ(m_card->snapshotImageView()->contentMode(), UIViewContentModeScaleAspectFill);
    EXPECT_TRUE(m_card->snapshotImageView()->clipsToBounds());
    EXPECT_EQ(m_card->applicationIconImageView()->layer()->cornerRadius(), 10);
    EXPECT_FALSE(m_card->applicationIconImageView()->clipsToBounds());
    EXPECT_EQ(m_card->applicationNameLabel()->font()->pointSize(), 22);
    EXPECT_EQ(m_card->applicationNameLabel()->font()->weight(), UIFontWeightRegular);
    EXPECT_EQ(m_card->applicationNameLabel()->textColor(), UIColor::labelColor());
    EXPECT_EQ(m_card->applicationBundleIDLabel()->font()->pointSize(), 16);
    EXPECT_EQ(m_card->applicationBundleIDLabel()->textColor(), UIColor::secondaryLabelColor());

    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    msgSend<void>(m_card.get(), NIM_SEL("updateShadowWithColor:"), red.get());
    EXPECT_TRUE(CGColorEqualToColor(plate->shadowColor(), red->CGColor()));
}

TEST_F(NimbrelApplicationLayoutContainerTest, SnapshotAndPlateFrames)
{
    // From 16 to W - 16 across and from 16 down to H - 85 (16 + 45 + 24 above the bottom).
    CGRect expected = CGRectMake(16, 16, 358 - 32, 341 - 85 - 16);
    EXPECT_EQ(m_card->snapshotImageView()->frame(), expected);
    EXPECT_EQ(m_card->dropShadowView()->frame(), expected);
}

// The row is as wide as the icon, the gap and the wider label, centred, and never wider than
// the card less its margins of 16; both labels end at the row's trailing edge and truncate at
// the tail.
TEST_F(NimbrelApplicationLayoutContainerTest, RowIsCentredOnIconGapAndTheWiderLabelWithinTheCard)
{
    struct Case {
        const char* what;
        const char* bundleID;
        const char* name;
    };
    const Case cases[] = {
        { "name wider", "com.x", "A Rather Long Application Name" },
        { "bundle identifier wider", "com.example.a.rather.long.identifier", "Short" },
        { "identifier wider than the card", "com.example.enterprise.productivity.documentviewer", "Viewer" },
        { "name wider than the card", "com.x", "A Name Much Too Long For The Card To Hold In One Row" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<NimbrelApplicationLayoutStruct> record = makeRecord(c.bundleID, c.name);
        m_card->updateWithLayoutStruct(record.get());
        advance(0.5);
        UILabel* bundleID = m_card->applicationBundleIDLabel();
        UILabel* name = m_card->applicationNameLabel();
        double natural = 45 + 8 + std::max(bundleID->intrinsicContentSize().width, name->intrinsicContentSize().width);
        double expectedWidth = std::min(natural, 358.0 - 32);

        CGRect row = m_card->bottomViewContainer()->frame();
        EXPECT_NEAR(row.size.width, expectedWidth, 1e-9);
        EXPECT_NEAR(row.size.height, 45, 1e-9);
        EXPECT_NEAR(CGRectGetMidX(row), 358 / 2.0, 1e-9);
        EXPECT_NEAR(CGRectGetMaxY(row), 341 - 16, 1e-9);
        EXPECT_GE(CGRectGetMinX(row), 16 - 1e-9);
        EXPECT_EQ(m_card->applicationIconImageView()->frame(), CGRectMake(0, 0, 45, 45));
        // Name at the top of the row, bundle identifier at its bottom, both from 8 right of the
        // icon to the row's right edge.
        for (UILabel* label : { name, bundleID }) {
            EXPECT_NEAR(CGRectGetMinX(label->frame()), 53, 1e-9);
            EXPECT_NEAR(CGRectGetMaxX(label->frame()), row.size.width, 1e-9);
            EXPECT_EQ(label->lineBreakMode(), NSLineBreakByTruncatingTail);
        }
        EXPECT_NEAR(CGRectGetMinY(name->frame()), 0, 1e-9);
        EXPECT_NEAR(CGRectGetMaxY(bundleID->frame()), 45, 1e-9);
    }
}

TEST_F(NimbrelApplicationLayoutContainerTest, CrossFadeAgainstTheClock)
{
    m_card->updateWithLayoutStruct(m_a.get());
    // The record at once; the views still show what they showed before.
    EXPECT_EQ(m_card->layoutStruct(), m_a.get());
    EXPECT_EQ(m_card->snapshotImageView()->image(), nullptr);
    EXPECT_EQ(shownBundleID(), "(null)");

    advance(0.05);
    EXPECT_GT(drawnAlpha(), 0);
    EXPECT_LT(drawnAlpha(), 1);
    EXPECT_EQ(shownBundleID(), "(null)");

    // The fade-out ends at 0.1 s: the content is swapped and the 0.3 s fade-in begins.
    advance(0.051);
    expectShows(m_a.get());
    EXPECT_LT(drawnAlpha(), 0.1);
    EXPECT_EQ(m_card->alpha(), 1);

    advance(0.15);
    EXPECT_GT(drawnAlpha(), 0.1);
    EXPECT_LT(drawnAlpha(), 1);
    advance(0.15);
    EXPECT_EQ(drawnAlpha(), 1);
    expectShows(m_a.get());
}

TEST_F(NimbrelApplicationLayoutContainerTest, TwoRecordsBeforeTheFirstFadeOutEnds)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.05);
    m_card->updateWithLayoutStruct(m_b.get());
    EXPECT_EQ(m_card->layoutStruct(), m_b.get());

    // A's fade-out ends first and already shows B, which the staging fields hold.
    advance(0.051);
    expectShows(m_b.get());
    advance(1);
    expectShows(m_b.get());
    EXPECT_EQ(drawnAlpha(), 1);
    EXPECT_EQ(m_card->alpha(), 1);
}

TEST_F(NimbrelApplicationLayoutContainerTest, NullHidesAtOnceAndKeepsTheContent)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(1);
    m_card->updateWithLayoutStruct(nullptr);
    EXPECT_EQ(m_card->layoutStruct(), nullptr);
    EXPECT_EQ(m_card->alpha(), 0);
    EXPECT_EQ(drawnAlpha(), 0);
    advance(1);
    EXPECT_EQ(drawnAlpha(), 0);
    expectShows(m_a.get());
}

TEST_F(NimbrelApplicationLayoutContainerTest, RecordThenNullBeforeTheFadeOutEnds)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.05);
    m_card->updateWithLayoutStruct(nullptr);
    EXPECT_EQ(drawnAlpha(), 0);
    EXPECT_EQ(m_card->layoutStruct(), nullptr);

    // The record's fade-out still runs to its end, but the card no longer holds a record: it
    // stays transparent, and a later record fades in as usual.
    advance(0.051);
    advance(1);
    EXPECT_EQ(drawnAlpha(), 0);
    EXPECT_EQ(m_card->alpha(), 0);
    EXPECT_EQ(m_card->layoutStruct(), nullptr);
    m_card->updateWithLayoutStruct(m_b.get());
    advance(0.5);
    expectShows(m_b.get());
    EXPECT_EQ(drawnAlpha(), 1);
}

TEST_F(NimbrelApplicationLayoutContainerTest, AFadeOutReportedAsNotFinished)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.05);
    // The platform ends the card's animations, not finished.
    m_card->layer()->removeAllAnimations();
    advance(1);
    expectShows(m_a.get());
    EXPECT_EQ(m_card->alpha(), 0);
    EXPECT_EQ(drawnAlpha(), 0);
}

TEST_F(NimbrelApplicationLayoutContainerTest, EveryUpdateRunsTheWholeSequence)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(1);
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.05);
    EXPECT_LT(drawnAlpha(), 1);
    advance(1);
    EXPECT_EQ(drawnAlpha(), 1);
}

TEST_F(NimbrelApplicationLayoutContainerTest, InitWithLayoutStructShowsTheRecordAtOnce)
{
    Ref<NimbrelApplicationLayoutContainer> card = make<NimbrelApplicationLayoutContainer>();
    Ref<Object> made = msgSend<Ref<Object>>(card.get(), NIM_SEL("initWithLayoutStruct:"), m_b.get());
    EXPECT_EQ(made.get(), card.get());
    EXPECT_EQ(card->layoutStruct(), m_b.get());
    EXPECT_EQ(card->snapshotImageView()->image(), m_b->snapshot());
    EXPECT_EQ(text(card->applicationNameLabel()->text()), "Beta");
    EXPECT_EQ(card->alpha(), 1);
    EXPECT_TRUE(card->layer()->animations().empty());
}

TEST_F(NimbrelApplicationLayoutContainerTest, TheHostReachesTheCardByName)
{
    Class cls = objc_getClass("NimbrelApplicationLayoutContainer");
    ASSERT_EQ(cls, NimbrelApplicationLayoutContainer::staticClass());
    Ref<Object> card = cls->createInstance();
    Ref<Object> made = msgSend<Ref<Object>>(card.get(), NIM_SEL("init"));
    ASSERT_EQ(made.get(), card.get());
    // The card's own init builds its views.
    EXPECT_NE(msgSend<Ref<Object>>(card.get(), NIM_SEL("applicationNameLabel")), nullptr);
    msgSend<void>(card.get(), NIM_SEL("updateWithLayoutStruct:"), m_a.get());
    EXPECT_EQ(msgSend<Ref<Object>>(card.get(), NIM_SEL("layoutStruct")).get(), m_a.get());
}

}
