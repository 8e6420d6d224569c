// A compositor that keeps its frame draws again only what changed, and every frame it draws is
// the very frame that drawing the tree from nothing, with empty caches, gives: after each
// change of a table that touches every kind of drawing (shadows, blurs, groups, text, images,
// clips, order), and over a seeded random stream of such changes. Once a frame drew nothing
// again, the frames after it trust the layers' change tracking and read nothing: the changes
// that no setter tells of (pixels drawn into an image, the appearance, a path built on after
// it was given, the clock moving an animation) must show all the same.

#include "RenderTestSupport.h"

#include <quartz/AnimationScope.h>
#include <quartz/CABackdropLayer.h>
#include <quartz/CAShapeLayer.h>
#include <quartz/CATextLayer.h>
#include <support/PixelDifference.h>

#include <functional>
#include <random>
#include <string>

namespace {

using namespace rendertest;

constexpr double scale = 2;

// A screen of 200 by 200 points: bands behind, a card with a shadow and a label, a translucent
// group of two, a blurred panel with a cell over it, and a rounded clip holding a picture.
struct Screen {
    Ref<CALayer> root = layer(CGRectMake(0, 0, 200, 200), rgb(1, 1, 1).get());
    Ref<CALayer> bands[4];
    Ref<CALayer> card = layer(CGRectMake(20, 20, 70, 50), rgb(0.9, 0.9, 0.95).get());
    Ref<CATextLayer> label = CATextLayer::layer();
    Ref<CALayer> group = layer(CGRectMake(110, 20, 60, 60));
    Ref<CALayer> groupBack = layer(CGRectMake(0, 0, 50, 50), rgb(0.1, 0.6, 0.2).get());
    Ref<CALayer> groupFront = layer(CGRectMake(15, 15, 40, 40), rgb(0.8, 0.2, 0.5).get());
    Ref<CABackdropLayer> blur = CABackdropLayer::layer();
    Ref<CALayer> cell = layer(CGRectMake(40, 120, 30, 30), rgb(1, 1, 1, 0.8).get());
    Ref<CALayer> clip = layer(CGRectMake(130, 150, 50, 40));
    Ref<CALayer> picture = layer(CGRectMake(-10, -10, 70, 60));
    Ref<CGImage> image = CGImage::create(CGSizeMake(35, 30), 2, true);
    // Given to a shape layer by one of the changes while still being built.
    Ref<CGMutablePath> outline = CGPathCreateMutable();

    Screen()
    {
        for (int i = 0; i < 4; ++i) {
            bands[i] = layer(CGRectMake(0, 50.0 * i, 200, 50), rgb(0.2 * i, 0.8 - 0.2 * i, 0.5).get());
            root->addSublayer(bands[i].get());
        }
        card->setCornerRadius(10);
        card->setShadowOpacity(0.6);
        card->setShadowRadius(6);
        card->setShadowOffset(CGSizeMake(0, 4));
        label->setFrame(CGRectMake(8, 15, 60, 20));
        label->setString("Maps");
        label->setFont({ "Inter", 12, quartz::FontWeight::Regular });
        label->setForegroundColor(rgb(0, 0, 0).get());
        card->addSublayer(label.get());
        root->addSublayer(card.get());
        group->setOpacity(0.7);
        group->addSublayer(groupBack.get());
        group->addSublayer(groupFront.get());
        root->addSublayer(group.get());
        blur->setFrame(CGRectMake(10, 100, 180, 70));
        blur->setBlurRadius(5);
        blur->setCornerRadius(12);
        blur->setTintColor(rgb(1, 1, 1, 0.3).get());
        root->addSublayer(blur.get());
        cell->setCornerRadius(15);
        root->addSublayer(cell.get());
        Ref<CGContext> context = CGContext::create(image.get());
        context->fillRect(CGRectMake(0, 0, 35, 30), rgb(0.3, 0.3, 0.9).get());
        context->fillRect(CGRectMake(5, 5, 12, 10), rgb(1, 0.8, 0).get());
        picture->setContents(image.get());
        clip->setMasksToBounds(true);
        clip->setCornerRadius(8);
        clip->addSublayer(picture.get());
        root->addSublayer(clip.get());
    }
};

// The compositor's frames of a screen, each checked against a drawing from nothing.
struct Frames {
    explicit Frames(Screen& shown)
        : root(shown.root.get())
    {
    }
    Frames(CALayer* shown, std::size_t budget)
        : root(shown)
        , compositor(budget)
    {
    }

    CALayer* root;
    quartz::Compositor compositor;
    Ref<CGImage> frame = CGImage::create(CGSizeMake(200, 200), scale, true);
    Ref<CGContext> context = CGContext::create(frame.get());

    std::string next()
    {
        compositor.renderFrame(root, context.get());
        Ref<CGImage> fresh = draw(root, scale, true);
        return support::pixelDifference(*frame, *fresh);
    }
    std::size_t lastDamagedPixels() const
    {
        std::size_t pixels = 0;
        for (const CGRect& rect : compositor.lastDamage())
            pixels += static_cast<std::size_t>(rect.size.width * rect.size.height);
        return pixels;
    }
};

constexpr std::size_t screenPixels = 400 * 400;

struct Change {
    const char* name;
    std::function<void(Screen&)> apply;
};

TEST(RenderCompositor, EveryKindOfChangeGivesTheFrameDrawnFromNothing)
{
    const Change changes[] = {
        { "nothing", [](Screen&) {} },
        { "a band's colour behind the blur", [](Screen& s) { s.bands[2]->setBackgroundColor(rgb(0.9, 0.1, 0.1).get()); } },
        { "the card moved", [](Screen& s) { s.card->setPosition(CGPointMake(60, 52)); } },
        { "the card moved by a fraction", [](Screen& s) { s.card->setPosition(CGPointMake(60.3, 52.6)); } },
        { "the shadow wider", [](Screen& s) { s.card->setShadowRadius(11); } },
        { "the shadow moved down onto the blur", [](Screen& s) { s.card->setShadowOffset(CGSizeMake(0, 30)); } },
        { "the label's text", [](Screen& s) { s.label->setString("Photos"); } },
        { "the label's font larger",
            [](Screen& s) {
                s.label->setFont({ "Inter", 15, quartz::FontWeight::Regular });
            } },
        { "the label's font bolder",
            [](Screen& s) {
                s.label->setFont({ "Inter", 15, quartz::FontWeight::Bold });
            } },
        { "the label's text cut at its start", [](Screen& s) { s.label->setTruncationMode(CATextLayerTruncationMode::Start); } },
        { "the label narrower, its text cut", [](Screen& s) { s.label->setFrame(CGRectMake(8, 15, 25, 20)); } },
        { "the label's colour", [](Screen& s) { s.label->setForegroundColor(rgb(0.8, 0, 0).get()); } },
        { "the group fading", [](Screen& s) { s.group->setOpacity(0.4); } },
        { "a part of the group moved", [](Screen& s) { s.groupFront->setPosition(CGPointMake(20, 30)); } },
        { "the cell over the blur moved", [](Screen& s) { s.cell->setPosition(CGPointMake(120, 140)); } },
        { "the cell's colour", [](Screen& s) { s.cell->setBackgroundColor(rgb(0, 0, 0, 0.5).get()); } },
        { "the cell's anchor", [](Screen& s) { s.cell->setAnchorPoint(CGPointMake(0, 0)); } },
        { "the cell turned", [](Screen& s) { s.cell->setAffineTransform(CGAffineTransformMakeRotation(0.3)); } },
        { "the blur's radius", [](Screen& s) { s.blur->setBlurRadius(9); } },
        { "the blur's tint", [](Screen& s) { s.blur->setTintColor(rgb(0, 0, 0, 0.2).get()); } },
        { "the blur's saturation", [](Screen& s) { s.blur->setSaturation(0.2); } },
        { "the blur fading", [](Screen& s) { s.blur->setOpacity(0.5); } },
        { "the blur moved", [](Screen& s) { s.blur->setPosition(CGPointMake(100, 130)); } },
        { "the picture's pixels",
            [](Screen& s) { CGContext::create(s.image.get())->fillRect(CGRectMake(20, 10, 10, 10), rgb(0, 1, 0).get()); } },
        { "the picture's gravity", [](Screen& s) { s.picture->setContentsGravity(CALayerContentsGravity::Center); } },
        { "the picture's tint", [](Screen& s) { s.picture->setContentsTintColor(rgb(0.5, 0, 0.5).get()); } },
        { "the clip rounder", [](Screen& s) { s.clip->setCornerRadius(20); } },
        { "the clip no longer clipping", [](Screen& s) { s.clip->setMasksToBounds(false); } },
        { "the clip's picture moved", [](Screen& s) { s.picture->setPosition(CGPointMake(30, 10)); } },
        { "the card's shadow darker", [](Screen& s) { s.card->setShadowOpacity(1); } },
        { "the card's shadow red", [](Screen& s) { s.card->setShadowColor(rgb(1, 0, 0).get()); } },
        { "the card's shadow a path of its own",
            [](Screen& s) { s.card->setShadowPath(CGPathCreateWithEllipseInRect(CGRectMake(0, 0, 70, 50), nullptr)); } },
        { "the card hidden", [](Screen& s) { s.card->setHidden(true); } },
        { "the card shown again", [](Screen& s) { s.card->setHidden(false); } },
        { "the cell put behind the blur",
            [](Screen& s) {
                s.cell->removeFromSuperlayer();
                s.root->insertSublayer(s.cell.get(), 4);
            } },
        { "a band put over the others by insertion", [](Screen& s) { s.root->insertSublayer(s.bands[0].get(), 3); } },
        { "a new layer over everything",
            [](Screen& s) { s.root->addSublayer(layer(CGRectMake(5, 5, 30, 30), rgb(0, 0, 1).get()).get()); } },
        { "a shape given a path still being built",
            [](Screen& s) {
                s.outline->addEllipseInRect(CGRectMake(0, 0, 20, 20));
                Ref<CAShapeLayer> shape = CAShapeLayer::layer();
                shape->setFrame(CGRectMake(150, 100, 30, 30));
                shape->setPath(s.outline.get());
                s.root->addSublayer(shape.get());
            } },
        // The layer keeps the path as it was given: building on draws nothing new.
        { "the path built on after it was given", [](Screen& s) { s.outline->addRect(CGRectMake(0, 0, 30, 5)); } },
        { "the shape's fill",
            [](Screen& s) { static_cast<CAShapeLayer*>(s.root->sublayers().back().get())->setFillColor(rgb(0, 0.5, 0).get()); } },
        { "the shape's stroke",
            [](Screen& s) {
                auto* shape = static_cast<CAShapeLayer*>(s.root->sublayers().back().get());
                shape->setStrokeColor(rgb(1, 1, 0).get());
                shape->setLineWidth(3);
            } },
        { "the group taken away", [](Screen& s) { s.group->removeFromSuperlayer(); } },
        { "the clip growing, its picture with it, over a quarter second",
            [](Screen& s) {
                CAAnimationScope grow(CAAnimationTiming::basic(0.25));
                s.clip->setAffineTransform(CGAffineTransformMakeScale(1.2, 1.2));
            } },
        { "the cell fading over a quarter second",
            [](Screen& s) {
                CAAnimationScope fade(CAAnimationTiming::basic(0.25));
                s.cell->setOpacity(0.2);
            } },
        { "a badge at no opacity on a band, fading in after a delay",
            [](Screen& s) {
                Ref<CALayer> badge = layer(CGRectMake(150, 10, 20, 20), rgb(1, 0.5, 0).get());
                badge->setOpacity(0);
                s.bands[3]->addSublayer(badge.get());
                CAAnimationScope fade(CAAnimationTiming::basic(0.1, 0.15));
                badge->setOpacity(1);
            } },
        { "a tenth of a second later", [](Screen&) { CAClock::shared().advanceBy(0.1); } },
        { "a card's fade after a delay, still waiting",
            [](Screen& s) {
                CAAnimationScope fade(CAAnimationTiming::basic(0.1, 0.2));
                s.card->setOpacity(0.5);
            } },
        { "another tenth of a second", [](Screen&) { CAClock::shared().advanceBy(0.1); } },
        { "the delay over", [](Screen&) { CAClock::shared().advanceBy(0.15); } },
        { "both fades over", [](Screen&) { CAClock::shared().advanceBy(1); } },
        { "the dark appearance",
            [](Screen& s) {
                s.card->setBackgroundColor(CGColorCreateDynamic({ 1, 1, 1, 1 }, { 0.1, 0.1, 0.1, 1 }).get());
                quartz::setCurrentAppearance(quartz::Appearance::Dark);
            } },
        { "the light appearance", [](Screen&) { quartz::setCurrentAppearance(quartz::Appearance::Light); } },
    };
    // One change after the other, and each after the screen stood still long enough that the
    // compositor trusts the change tracking.
    for (bool settled : { false, true }) {
        SCOPED_TRACE(settled ? "each change after still frames" : "one change after the other");
        Screen screen;
        Frames frames(screen);
        ASSERT_EQ(frames.next(), "") << "the first frame";
        EXPECT_EQ(frames.compositor.statistics().fullFrames, 1u);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            if (settled) {
                ASSERT_EQ(frames.next(), "");
                std::size_t unchanged = frames.compositor.statistics().unchangedFrames;
                ASSERT_EQ(frames.next(), "");
                if (!CAClock::shared().hasRunningAnimations()) {
                    EXPECT_EQ(frames.compositor.statistics().unchangedFrames, unchanged + 1) << "the tree was not read";
                }
            }
            change.apply(screen);
            EXPECT_EQ(frames.next(), "");
        }
        EXPECT_EQ(frames.compositor.statistics().fullFrames, 1u) << "every later frame drew only its damage";
        quartz::setCurrentAppearance(quartz::Appearance::Light);
    }
}

// Setting properties to the values they have changes nothing drawn: the tree stays still, and
// the compositor reads none of it.
TEST(RenderCompositor, SettingWhatIsAlreadySetLeavesTheTreeUnread)
{
    Screen screen;
    Frames frames(screen);
    ASSERT_EQ(frames.next(), "");
    ASSERT_EQ(frames.next(), "");
    std::size_t unchanged = frames.compositor.statistics().unchangedFrames;
    screen.card->setPosition(screen.card->position());
    screen.card->setBounds(screen.card->bounds());
    screen.card->setFrame(screen.card->frame());
    screen.card->setCornerRadius(10);
    screen.card->setShadowRadius(6);
    screen.card->setShadowOffset(CGSizeMake(0, 4));
    screen.card->setHidden(false);
    screen.group->setOpacity(0.7);
    screen.picture->setContents(screen.image.get());
    screen.label->setString("Maps");
    screen.label->setFont({ "Inter", 12, quartz::FontWeight::Regular });
    screen.blur->setBlurRadius(5);
    ASSERT_EQ(frames.next(), "");
    EXPECT_EQ(frames.compositor.statistics().unchangedFrames, unchanged + 1);
    EXPECT_TRUE(frames.compositor.lastDamage().empty());
}

TEST(RenderCompositor, AStillFrameDrawsNothingAndASmallChangeLittle)
{
    Screen screen;
    Frames frames(screen);
    ASSERT_EQ(frames.next(), "");
    ASSERT_EQ(frames.next(), "");
    EXPECT_TRUE(frames.compositor.lastDamage().empty()) << "nothing changed";

    // A change in a corner far from the blur draws a few hundred pixels.
    screen.groupFront->setBackgroundColor(rgb(0.2, 0.2, 0.9).get());
    ASSERT_EQ(frames.next(), "");
    EXPECT_GT(frames.lastDamagedPixels(), 0u);
    EXPECT_LT(frames.lastDamagedPixels(), screenPixels / 8);

    // The cell over the blur changes: the blur reads nothing that changed, so its kept pixels
    // stand for it, and it is not blurred again.
    ASSERT_EQ(frames.next(), "");
    std::size_t blurred = frames.compositor.statistics().backdropsBlurred;
    std::size_t reused = frames.compositor.statistics().backdropsReused;
    screen.cell->setBackgroundColor(rgb(1, 0.5, 0.5, 0.9).get());
    ASSERT_EQ(frames.next(), "");
    EXPECT_EQ(frames.compositor.statistics().backdropsBlurred, blurred);
    EXPECT_GT(frames.compositor.statistics().backdropsReused, reused);
    EXPECT_LT(frames.lastDamagedPixels(), screenPixels / 8);

    // What lies behind the blur changes where the blur samples it: blurred again.
    screen.bands[2]->setBackgroundColor(rgb(0.5, 0.5, 0.1).get());
    ASSERT_EQ(frames.next(), "");
    EXPECT_GT(frames.compositor.statistics().backdropsBlurred, blurred);
}

// A backdrop whose alpha changes, inside a translucent group or by itself, composites its kept
// blur again instead of blurring, as long as nothing it reads changed; whatever it reads
// changing (what lies behind, or the group's own drawing under it at the group's new alpha)
// blurs it again. Every frame stays the frame drawn from nothing.
TEST(RenderCompositor, AFadingBackdropCompositesItsKeptBlurWhileWhatItReadsStaysTheSame)
{
    enum class Blurs { No, Yes, Either };
    struct Step {
        const char* name;
        std::function<void(Screen&, CALayer& panel)> apply;
        Blurs blurs;
    };
    const Step steps[] = {
        { "the panel fading", [](Screen&, CALayer& panel) { panel.setOpacity(0.5); }, Blurs::No },
        { "the panel fading further", [](Screen&, CALayer& panel) { panel.setOpacity(0.3); }, Blurs::No },
        { "the panel's cell over its blur",
            [](Screen&, CALayer& panel) { panel.sublayers()[1]->setBackgroundColor(rgb(0.9, 0.3, 0.1, 0.7).get()); }, Blurs::No },
        { "the card under the panel moved as the panel fades",
            [](Screen& s, CALayer& panel) {
                s.card->setPosition(CGPointMake(50, 40));
                panel.setOpacity(0.4);
            },
            Blurs::Yes },
        { "the panel's own background under its blur",
            [](Screen&, CALayer& panel) {
                panel.setBackgroundColor(rgb(0.2, 0.2, 0.8, 0.6).get());
                panel.setOpacity(0.45);
            },
            Blurs::Yes },
        { "the panel fading over its own background", [](Screen&, CALayer& panel) { panel.setOpacity(0.5); }, Blurs::Yes },
        { "the panel's background taken away", [](Screen&, CALayer& panel) { panel.setBackgroundColor(nullptr); }, Blurs::Yes },
        { "the panel fading again", [](Screen&, CALayer& panel) { panel.setOpacity(0.55); }, Blurs::No },
        { "the panel opaque", [](Screen&, CALayer& panel) { panel.setOpacity(1); }, Blurs::Yes },
        { "the panel translucent again", [](Screen&, CALayer& panel) { panel.setOpacity(0.6); }, Blurs::Yes },
        { "the panel fading once more", [](Screen&, CALayer& panel) { panel.setOpacity(0.7); }, Blurs::No },
        { "the blur fading", [](Screen& s, CALayer&) { s.blur->setOpacity(0.5); }, Blurs::Either },
        { "the blur fading further", [](Screen& s, CALayer&) { s.blur->setOpacity(0.3); }, Blurs::No },
        { "the blur fading in again", [](Screen& s, CALayer&) { s.blur->setOpacity(0.8); }, Blurs::No },
        { "the cell over the blur", [](Screen& s, CALayer&) { s.cell->setBackgroundColor(rgb(0.1, 0.1, 0.1, 0.6).get()); }, Blurs::No },
        { "the blur opaque", [](Screen& s, CALayer&) { s.blur->setOpacity(1); }, Blurs::No },
        { "the cell over the blur at rest", [](Screen& s, CALayer&) { s.cell->setBackgroundColor(rgb(0.8, 0.8, 0.1, 0.6).get()); },
            Blurs::No },
        { "a band behind the fading blur",
            [](Screen& s, CALayer&) {
                s.bands[2]->setBackgroundColor(rgb(0.7, 0.7, 0.2).get());
                s.blur->setOpacity(0.6);
            },
            Blurs::Yes },
        { "the panel hidden as the card moves",
            [](Screen& s, CALayer& panel) {
                panel.setHidden(true);
                s.card->setPosition(CGPointMake(45, 45));
            },
            Blurs::Either },
        { "the panel shown again", [](Screen&, CALayer& panel) { panel.setHidden(false); }, Blurs::Yes },
        { "the panel fading after it came back", [](Screen&, CALayer& panel) { panel.setOpacity(0.5); }, Blurs::No },
    };
    // A translucent panel over the card, its blur drawn first inside it and a cell over that.
    Screen screen;
    Ref<CALayer> panel = layer(CGRectMake(5, 5, 60, 40));
    panel->setOpacity(0.6);
    Ref<CABackdropLayer> panelBlur = CABackdropLayer::layer();
    panelBlur->setFrame(CGRectMake(0, 0, 60, 40));
    panelBlur->setBlurRadius(4);
    panelBlur->setCornerRadius(6);
    panelBlur->setTintColor(rgb(1, 1, 1, 0.25).get());
    panel->addSublayer(panelBlur.get());
    panel->addSublayer(layer(CGRectMake(10, 10, 20, 20), rgb(1, 1, 1, 0.8).get()).get());
    screen.root->addSublayer(panel.get());

    Frames frames(screen);
    ASSERT_EQ(frames.next(), "") << "the first frame";
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::size_t blurred = frames.compositor.statistics().backdropsBlurred;
        std::size_t reused = frames.compositor.statistics().backdropsReused;
        step.apply(screen, *panel);
        ASSERT_EQ(frames.next(), "");
        std::size_t blurs = frames.compositor.statistics().backdropsBlurred - blurred;
        if (step.blurs == Blurs::No) {
            EXPECT_EQ(blurs, 0u);
            EXPECT_GT(frames.compositor.statistics().backdropsReused, reused);
        } else if (step.blurs == Blurs::Yes) {
            EXPECT_GT(blurs, 0u);
        }
    }
    EXPECT_EQ(frames.compositor.statistics().fullFrames, 1u);
}

// The overlay's shape: a large opaque screen kept as a picture, a backdrop over all of it, and
// a card of two layers fading over that. While the backdrop fades in, the picture is copied
// under it as its kept blur is composited; while the card fades over the still backdrop, the
// backdrop's kept pixels are copied under the card's kept group as it is painted. Every frame,
// the damage cut to a part of the screen or not, must be the frame drawn from nothing.
TEST(RenderCompositor, AnOverlayFadingOverAKeptPictureGivesTheFramesDrawnFromNothing)
{
    Ref<CALayer> root = layer(CGRectMake(0, 0, 200, 200));
    Ref<CALayer> home = layer(CGRectMake(0, 0, 200, 200), rgb(0.9, 0.9, 0.9).get());
    for (int i = 0; i < 5; ++i)
        home->addSublayer(layer(CGRectMake(10 + 35.0 * i, 20 + 30.0 * i, 30, 90), rgb(0.2 * i, 0.5, 1 - 0.2 * i).get()).get());
    root->addSublayer(home.get());
    Ref<CABackdropLayer> blur = CABackdropLayer::layer();
    blur->setFrame(CGRectMake(0, 0, 200, 200));
    blur->setBlurRadius(6);
    blur->setTintColor(rgb(1, 1, 1, 0.3).get());
    blur->setOpacity(0);
    root->addSublayer(blur.get());
    Ref<CALayer> card = layer(CGRectMake(15.5, 12.25, 150, 100));
    card->addSublayer(layer(CGRectMake(0, 0, 150, 100), rgb(0.95, 0.95, 1, 0.9).get()).get());
    card->addSublayer(layer(CGRectMake(20, 20, 60, 40), rgb(0.8, 0.1, 0.2, 0.7).get()).get());
    card->setOpacity(0);
    root->addSublayer(card.get());
    // A small layer elsewhere, changed now and then, so that some frames hold more than one
    // damaged rectangle.
    Ref<CALayer> dot = layer(CGRectMake(170, 170, 12, 12), rgb(0, 0, 0, 0.5).get());
    root->addSublayer(dot.get());

    quartz::Compositor compositor;
    Ref<CGImage> frame = CGImage::create(CGSizeMake(200, 200), scale, true);
    Ref<CGContext> context = CGContext::create(frame.get());
    auto next = [&] {
        compositor.renderFrame(root.get(), context.get());
        Ref<CGImage> fresh = draw(root.get(), scale, true);
        return support::pixelDifference(*frame, *fresh);
    };
    ASSERT_EQ(next(), "") << "the first frame";
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(testing::Message() << "the backdrop fading in, frame " << i);
        blur->setOpacity(0.1 * i);
        if (i % 3 == 0)
            dot->setPosition(CGPointMake(170 - i, 175));
        ASSERT_EQ(next(), "");
    }
    // The screen under the still backdrop changes: the backdrop is drawn whole once more, and
    // its finished pixels are kept for the card's frames.
    home->sublayers()[2]->setBackgroundColor(rgb(0.9, 0.6, 0.1).get());
    ASSERT_EQ(next(), "") << "the screen changed under the still backdrop";
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(testing::Message() << "the card fading in, frame " << i);
        card->setOpacity(0.12 * i);
        if (i % 3 == 0)
            dot->setPosition(CGPointMake(175, 170 - i));
        ASSERT_EQ(next(), "");
    }
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(testing::Message() << "both fading out, frame " << i);
        card->setOpacity(0.96 - 0.2 * i);
        blur->setOpacity(0.8 - 0.15 * i);
        ASSERT_EQ(next(), "");
    }
    EXPECT_EQ(compositor.statistics().fullFrames, 1u);
}

TEST(RenderCompositor, AFrameAfterSomethingElseDrewIntoTheImageIsDrawnWhole)
{
    Screen screen;
    Frames frames(screen);
    ASSERT_EQ(frames.next(), "");
    frames.context->fillRect(CGRectMake(0, 0, 20, 20), rgb(1, 0, 0).get());
    ASSERT_EQ(frames.next(), "");
    EXPECT_EQ(frames.compositor.statistics().fullFrames, 2u);
    frames.context->translateCTM(1, 0);
    EXPECT_EQ(frames.next().empty(), false) << "drawn one point to the right, as asked";
    EXPECT_EQ(frames.compositor.statistics().fullFrames, 3u);
}

TEST(RenderCompositor, ASeededStreamOfChangesGivesTheFramesDrawnFromNothing)
{
    Screen screen;
    Frames frames(screen);
    std::mt19937 random(20270103);
    auto uniform = [&](double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
    CALayer* movable[] = { screen.card.get(), screen.cell.get(), screen.group.get(), screen.groupFront.get(), screen.picture.get(),
        screen.blur.get(), screen.bands[1].get() };
    ASSERT_EQ(frames.next(), "");
    for (int step = 0; step < 300; ++step) {
        int kind = static_cast<int>(random() % 9);
        CALayer* target = movable[random() % std::size(movable)];
        switch (kind) {
        case 0:
            target->setPosition(CGPointMake(uniform(0, 200), uniform(0, 200)));
            break;
        case 1:
            target->setOpacity(uniform(0, 1) < 0.3 ? 1 : uniform(0.05, 1));
            break;
        case 2:
            screen.card->setShadowRadius(uniform(0, 14));
            screen.card->setShadowOffset(CGSizeMake(uniform(-10, 10), uniform(-10, 20)));
            break;
        case 3:
            target->setBackgroundColor(rgb(uniform(0, 1), uniform(0, 1), uniform(0, 1), uniform(0, 1) < 0.5 ? 1 : uniform(0.2, 1)).get());
            break;
        case 4:
            screen.blur->setBlurRadius(uniform(0, 12));
            break;
        case 5:
            target->setHidden(!target->isHidden());
            break;
        case 6:
            target->setAffineTransform(
                uniform(0, 1) < 0.5 ? CGAffineTransformIdentity : CGAffineTransformMakeScale(uniform(0.6, 1.3), uniform(0.6, 1.3)));
            break;
        case 7:
            screen.label->setString(uniform(0, 1) < 0.5 ? "Maps" : "Weather");
            break;
        default:
            // Still: nothing changes for a few frames, and the last of them is not read.
            ASSERT_EQ(frames.next(), "") << "step " << step << ", still";
            break;
        }
        std::string failure = frames.next();
        ASSERT_EQ(failure, "") << "step " << step << " (change " << kind << ")";
    }
    EXPECT_EQ(frames.compositor.statistics().fullFrames, 1u);
    EXPECT_LT(frames.compositor.statistics().damagedPixels, 300 * screenPixels) << "not every frame drew everything";
    EXPECT_GT(frames.compositor.statistics().unchangedFrames, 0u) << "the second frame of a still step was not read";
}

// A frame that keeps a new group while the compositor's caches are full makes room for it
// before drawing it, from what no painter used in the frame (or the group it replaces): the
// caches never hold more than their budget, not even within a frame, and the frames stay those
// drawn from nothing.
TEST(RenderCompositor, AGroupMadeWhileTheCachesAreFullStaysWithinTheBudget)
{
    // Screen-sized fading layers of two parts each: a kept group takes 400 by 400 pixels
    // (640,000 bytes), and the budget holds one of them with little else.
    constexpr std::size_t groupBytes = 400 * 400 * 4;
    constexpr std::size_t budget = groupBytes + groupBytes / 4;
    struct Case {
        const char* name;
        // What changes between two frames: two layers taking turns, or one layer's drawing.
        std::function<void(CALayer* first, CALayer* second, int frame)> change;
    } cases[] = {
        { "two fading layers taking turns",
            [](CALayer* first, CALayer* second, int frame) {
                first->setHidden(frame % 2 == 1);
                second->setHidden(frame % 2 == 0);
            } },
        { "one fading layer drawing something new each frame",
            [](CALayer* first, CALayer* second, int frame) {
                second->setHidden(true);
                first->setBackgroundColor(rgb(0.2, 0.3, 0.1 * frame).get());
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CALayer> root = layer(CGRectMake(0, 0, 200, 200), rgb(1, 1, 1).get());
        Ref<CALayer> veils[2];
        for (int i = 0; i < 2; ++i) {
            veils[i] = layer(CGRectMake(0, 0, 200, 200), rgb(0.2, 0.3 + 0.4 * i, 0.8).get());
            veils[i]->addSublayer(layer(CGRectMake(20, 20, 80, 80), rgb(0.9, 0.1 * i, 0.2).get()).get());
            veils[i]->addSublayer(layer(CGRectMake(40, 60, 100, 60), rgb(0.1, 0.8, 0.1 * i).get()).get());
            veils[i]->setOpacity(0.6);
            root->addSublayer(veils[i].get());
        }
        Frames frames(root.get(), budget);
        std::size_t drawn = 0;
        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(frame);
            c.change(veils[0].get(), veils[1].get(), frame);
            ASSERT_EQ(frames.next(), "");
            quartz::CompositorStatistics statistics = frames.compositor.statistics();
            EXPECT_GT(statistics.groupsDrawn, drawn) << "each frame keeps a new group";
            drawn = statistics.groupsDrawn;
            EXPECT_LE(statistics.peakCacheBytes, budget);
        }
    }
}

}
