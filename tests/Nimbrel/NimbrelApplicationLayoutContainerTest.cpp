#include "NimbrelTestSupport.h"

#include <quartz/CALayer.h>
#include <quartz/Render/LayerRenderer.h>
#include <support/ImagePixels.h>
#include <uikit/NSLayoutConstraint.h>
#include <uikit/UIScreen.h>

#include <UI/ApplicationLayoutContainer/NimbrelApplicationLayoutContainer.h>

#include <algorithm>
#include <cmath>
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

    // Read from the presentation layer, which follows a running animation; the view's alpha
    // already holds the value the animation leads to.
    double drawnAlpha() const { return m_card->layer()->presentation().opacity; }

    // What the views show: the bundle identifier label's text, or "(null)".
    std::string shownBundleID() const { return text(m_card->applicationBundleIDLabel()->text()); }

    // The texts go through text(), so labels are compared by their characters and not by which
    // string object they hold.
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

    // Back to front: row, shadow plate, snapshot; the row holds icon, name, bundle identifier,
    // and behind them all, as the first of its layer's sublayers, the text's plate.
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
    ASSERT_FALSE(m_card->bottomViewContainer()->layer()->sublayers().empty());
    EXPECT_EQ(m_card->bottomViewContainer()->layer()->sublayers().front().get(), m_card->rowPlateLayer());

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
    EXPECT_EQ(m_card->bottomViewContainer()->backgroundColor(), UIColor::clearColor());
    EXPECT_EQ(m_card->rowPlateLayer()->cornerRadius(), 18) << "the icon's corners, 8 points further out";

    Ref<UIColor> red = UIColor::colorWithRed(1, 0, 0, 1);
    msgSend<void>(m_card.get(), NIM_SEL("updateShadowWithColor:"), red.get());
    EXPECT_TRUE(CGColorEqualToColor(plate->shadowColor(), red->CGColor()));
}

TEST_F(NimbrelApplicationLayoutContainerTest, SnapshotAndPlateFrames)
{
    // From 16 to W - 16 across and from 16 down to H - 85 (16 + 45 + 24 above the bottom).
    CGRect expected = CGRectMake(16, 16, 358 - 32, 341 - 85 - 16);
    // The sums give an origin of 16, 16 and a size of 326 by 240. The plate has the same frame, so
    // it lies exactly behind the snapshot.
    EXPECT_EQ(m_card->snapshotImageView()->frame(), expected);
    EXPECT_EQ(m_card->dropShadowView()->frame(), expected);
}

// The row is as wide as the icon, the gap and the wider label, centred, and never wider than
// the card less its margins of 16 and the plate's 10 on each side; both labels end at the row's
// trailing edge and truncate at the tail. The plate stands 10 points beyond the row across and
// 8 above and below it.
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
        double expectedWidth = std::min(natural, 358.0 - 32 - 20);

        CGRect row = m_card->bottomViewContainer()->frame();
        EXPECT_NEAR(row.size.width, expectedWidth, 1e-9);
        EXPECT_NEAR(row.size.height, 45, 1e-9);
        EXPECT_NEAR(CGRectGetMidX(row), 358 / 2.0, 1e-9);
        EXPECT_NEAR(CGRectGetMaxY(row), 341 - 16, 1e-9);
        EXPECT_GE(CGRectGetMinX(row), 26 - 1e-9);
        // The plate's frame is in the row's space.
        CGRect plate = m_card->rowPlateLayer()->frame();
        EXPECT_NEAR(CGRectGetMinX(plate), -10, 1e-9);
        EXPECT_NEAR(CGRectGetMaxX(plate), row.size.width + 10, 1e-9);
        EXPECT_NEAR(CGRectGetMinY(plate), -8, 1e-9);
        EXPECT_NEAR(CGRectGetMaxY(plate), 45 + 8, 1e-9);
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

// The relative luminance of a pixel or colour of sRGB channels from 0 to 1, and the contrast
// ratio of two, as the accessibility guidelines define them.
double luminance(double red, double green, double blue)
{
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double contrast(double first, double second) { return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05); }

// Text needs 4.5:1. Under the card lies the overlay's translucent blur, so what shows through
// the plate may be anything from white to black; a middle grey is where light and dark text
// both used to fail. The plate is read back as drawn, and each label's colour, as it reads in
// the appearance, is laid over it. The identifier stays fainter than the name beside it.
TEST_F(NimbrelApplicationLayoutContainerTest, TheNameAndIdentifierReachTextContrastOnThePlateOverAnyScreenInBothAppearances)
{
    // The card stands on a screen of one colour.
    Ref<UIView> screen = make<UIView>();
    screen->initWithFrame(CGRectMake(0, 0, 390, 844));
    screen->addSubview(m_card);
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.5);
    screen->layoutIfNeeded();
    CGRect plate = m_card->bottomViewContainer()->convertRectToView(m_card->rowPlateLayer()->frame(), screen.get());
    // Inside the plate's inset, left of the icon, halfway down: only the plate lies there.
    const int plateX = static_cast<int>(CGRectGetMinX(plate) + 5);
    const int plateY = static_cast<int>(CGRectGetMidY(plate));

    struct Under {
        const char* what;
        double white;
    };
    const Under unders[] = { { "white", 1 }, { "middle grey", 0.5 }, { "black", 0 } };
    for (long style : { UIScreen::userInterfaceStyleLight, UIScreen::userInterfaceStyleDark }) {
        UIScreen::setUserInterfaceStyle(style);
        for (const Under& under : unders) {
            SCOPED_TRACE(std::string(under.what) + (style == UIScreen::userInterfaceStyleDark ? ", dark" : ", light"));
            Ref<UIColor> background = UIColor::colorWithWhite(under.white, 1);
            screen->setBackgroundColor(background);
            Ref<CGImage> picture = quartz::renderLayerToImage(screen->layer(), 1, true);
            ASSERT_TRUE(picture);
            support::Pixel drawn = support::pixel(*picture, plateX, plateY);
            double plateChannels[3] = { drawn.r / 255.0, drawn.g / 255.0, drawn.b / 255.0 };
            double plateLuminance = luminance(plateChannels[0], plateChannels[1], plateChannels[2]);

            auto textContrast = [&](UILabel* label) {
                const CGColorComponents& c = label->textColor()->CGColor()->components();
                auto over = [&](double channel, double plateChannel) { return c.alpha * channel + (1 - c.alpha) * plateChannel; };
                return contrast(luminance(over(c.red, plateChannels[0]), over(c.green, plateChannels[1]), over(c.blue, plateChannels[2])),
                    plateLuminance);
            };
            double name = textContrast(m_card->applicationNameLabel());
            double identifier = textContrast(m_card->applicationBundleIDLabel());
            EXPECT_GE(name, 4.5);
            EXPECT_GE(identifier, 4.5);
            EXPECT_LT(identifier, name) << "the identifier keeps its secondary look";
        }
    }
    UIScreen::setUserInterfaceStyle(UIScreen::userInterfaceStyleLight);
}

TEST_F(NimbrelApplicationLayoutContainerTest, CrossFadeAgainstTheClock)
{
    m_card->updateWithLayoutStruct(m_a.get());
    // The record at once; the views still show what they showed before.
    EXPECT_EQ(m_card->layoutStruct(), m_a.get());
    EXPECT_EQ(m_card->snapshotImageView()->image(), nullptr);
    EXPECT_EQ(shownBundleID(), "(null)");

    // Halfway through the fade-out: the card is partly transparent and the old content is still in
    // place.
    advance(0.05);
    EXPECT_GT(drawnAlpha(), 0);
    EXPECT_LT(drawnAlpha(), 1);
    EXPECT_EQ(shownBundleID(), "(null)");

    // The fade-out ends at 0.1 s: the content is swapped and the 0.3 s fade-in begins.
    advance(0.051);
    expectShows(m_a.get());
    EXPECT_LT(drawnAlpha(), 0.1);
    // The view's alpha is back at its final value as soon as the fade-in begins, while the drawn
    // value has barely left 0.
    EXPECT_EQ(m_card->alpha(), 1);

    // Now at 0.251 s, about the middle of the fade-in.
    advance(0.15);
    EXPECT_GT(drawnAlpha(), 0.1);
    EXPECT_LT(drawnAlpha(), 1);
    // Now at 0.401 s, just past the 0.1 s and 0.3 s of the two fades.
    advance(0.15);
    EXPECT_EQ(drawnAlpha(), 1);
    expectShows(m_a.get());
}

TEST_F(NimbrelApplicationLayoutContainerTest, TwoRecordsBeforeTheFirstFadeOutEnds)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.05);
    // B arrives halfway through A's fade-out. A full fade-out of its own would last until 0.15 s,
    // so the check at 0.101 s falls between the two ends.
    m_card->updateWithLayoutStruct(m_b.get());
    EXPECT_EQ(m_card->layoutStruct(), m_b.get());

    // A's fade-out ends first and already shows B, which the staging fields hold.
    advance(0.051);
    expectShows(m_b.get());
    // Time enough for all the fades to finish. The end of the second one must leave B in place and
    // the card opaque.
    advance(1);
    expectShows(m_b.get());
    EXPECT_EQ(drawnAlpha(), 1);
    EXPECT_EQ(m_card->alpha(), 1);
}

TEST_F(NimbrelApplicationLayoutContainerTest, NullHidesAtOnceAndKeepsTheContent)
{
    m_card->updateWithLayoutStruct(m_a.get());
    // Lets both fades finish, so the card starts out fully shown.
    advance(1);
    m_card->updateWithLayoutStruct(nullptr);
    EXPECT_EQ(m_card->layoutStruct(), nullptr);
    EXPECT_EQ(m_card->alpha(), 0);
    // No time has passed since the call, so null takes effect without a fade.
    EXPECT_EQ(drawnAlpha(), 0);
    // Nothing left over from the earlier update may bring the card back.
    advance(1);
    EXPECT_EQ(drawnAlpha(), 0);
    // The card is hidden by its transparency alone: the views keep A's content although the card
    // no longer holds a record.
    expectShows(m_a.get());
}

TEST_F(NimbrelApplicationLayoutContainerTest, RecordThenNullBeforeTheFadeOutEnds)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.05);
    m_card->updateWithLayoutStruct(nullptr);
    // The running fade-out was about half done, yet the drawn value is 0 at once, so null does not
    // wait for that animation.
    EXPECT_EQ(drawnAlpha(), 0);
    EXPECT_EQ(m_card->layoutStruct(), nullptr);

    // The record's fade-out still runs to its end, but the card no longer holds a record: it
    // stays transparent, and a later record fades in as usual.
    advance(0.051);
    advance(1);
    EXPECT_EQ(drawnAlpha(), 0);
    EXPECT_EQ(m_card->alpha(), 0);
    EXPECT_EQ(m_card->layoutStruct(), nullptr);
    // Shows that the interrupted update leaves nothing behind that would keep the next record from
    // appearing.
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
    // The content is swapped even when the fade-out is cut short, but no fade-in follows, so the
    // card stays at the fade-out's end value of 0.
    expectShows(m_a.get());
    EXPECT_EQ(m_card->alpha(), 0);
    EXPECT_EQ(drawnAlpha(), 0);
}

TEST_F(NimbrelApplicationLayoutContainerTest, EveryUpdateRunsTheWholeSequence)
{
    m_card->updateWithLayoutStruct(m_a.get());
    advance(1);
    // The same record again. The drawn value below 1 shortly afterwards shows that the fade runs
    // even though the content does not change.
    m_card->updateWithLayoutStruct(m_a.get());
    advance(0.05);
    EXPECT_LT(drawnAlpha(), 1);
    advance(1);
    EXPECT_EQ(drawnAlpha(), 1);
}

TEST_F(NimbrelApplicationLayoutContainerTest, InitWithLayoutStructShowsTheRecordAtOnce)
{
    // This card gets no plain init and is in no window; initWithLayoutStruct: alone has to build
    // its views and fill them.
    Ref<NimbrelApplicationLayoutContainer> card = make<NimbrelApplicationLayoutContainer>();
    Ref<Object> made = msgSend<Ref<Object>>(card.get(), NIM_SEL("initWithLayoutStruct:"), m_b.get());
    // The initialiser returns the object it was sent to, not a substitute.
    EXPECT_EQ(made.get(), card.get());
    EXPECT_EQ(card->layoutStruct(), m_b.get());
    EXPECT_EQ(card->snapshotImageView()->image(), m_b->snapshot());
    EXPECT_EQ(text(card->applicationNameLabel()->text()), "Beta");
    EXPECT_EQ(card->alpha(), 1);
    // The clock has not moved, so the content was set directly, and no fade may be waiting to run.
    EXPECT_TRUE(card->layer()->animations().empty());
}

TEST_F(NimbrelApplicationLayoutContainerTest, TheHostReachesTheCardByName)
{
    Class cls = objc_getClass("NimbrelApplicationLayoutContainer");
    ASSERT_EQ(cls, NimbrelApplicationLayoutContainer::staticClass());
    // From here on the card is handled as a plain object and reached by selectors alone, so the
    // class has to answer these messages without its C++ type being known.
    Ref<Object> card = cls->createInstance();
    Ref<Object> made = msgSend<Ref<Object>>(card.get(), NIM_SEL("init"));
    ASSERT_EQ(made.get(), card.get());
    // The card's own init builds its views.
    EXPECT_NE(msgSend<Ref<Object>>(card.get(), NIM_SEL("applicationNameLabel")), nullptr);
    msgSend<void>(card.get(), NIM_SEL("updateWithLayoutStruct:"), m_a.get());
    // The record can be read back without advancing the clock, because it is stored before the
    // fade begins.
    EXPECT_EQ(msgSend<Ref<Object>>(card.get(), NIM_SEL("layoutStruct")).get(), m_a.get());
}

}
