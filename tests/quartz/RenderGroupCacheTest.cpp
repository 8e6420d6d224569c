// A translucent layer drawn as a group keeps its group between drawings: while only its opacity
// changes the kept group is painted again, and any change to what its subtree draws makes it
// draw anew. A large opaque subtree that draws the same twice is kept as a picture and copied
// from then on. Either way the pixels are those of a drawing from nothing.

#include "RenderTestSupport.h"

#include <quartz/Render/CGContext.h>

#include <functional>

namespace {

using namespace rendertest;

// A card as the switcher fades it: a background with a shadow, an image, a label and a ring
// over one another inside a translucent layer, in a clipping holder over a white root.
struct Card {
    Ref<CALayer> root = layer(CGRectMake(0, 0, 40, 40), rgb(1, 1, 1));
    Ref<CALayer> holder = layer(CGRectMake(0, 0, 40, 40));
    Ref<CALayer> card = layer(CGRectMake(4, 4, 32, 32));
    Ref<CALayer> background = layer(CGRectMake(0, 0, 32, 32), rgb(1, 0, 0));
    Ref<CALayer> picture = layer(CGRectMake(4, 4, 12, 12));
    Ref<CGImage> image = CGImage::create(CGSizeMake(12, 12), 2, true);
    Ref<CATextLayer> label = CATextLayer::layer();
    Ref<CAShapeLayer> ring = CAShapeLayer::layer();

    Card()
    {
        card->setOpacity(0.5);
        background->setShadowOpacity(0.5);
        background->setShadowRadius(2);
        Ref<CGContext> context = CGContext::create(image.get());
        context->fillRect(CGRectMake(0, 0, 12, 12), rgb(0, 0, 1).get());
        picture->setContents(image);
        label->setFrame(CGRectMake(2, 20, 28, 10));
        label->setString("Mail");
        label->setFont({ "Inter", 8, quartz::FontWeight::Regular });
        ring->setFrame(CGRectMake(18, 4, 12, 12));
        ring->setPath(CGPathCreateWithEllipseInRect(CGRectMake(1, 1, 10, 10), nullptr));
        ring->setFillColor(nullptr);
        ring->setStrokeColor(rgb(0, 1, 0));
        ring->setLineWidth(1);
        for (CALayer* part : { background.get(), picture.get(), static_cast<CALayer*>(label.get()), static_cast<CALayer*>(ring.get()) })
            card->addSublayer(part);
        holder->setMasksToBounds(true);
        holder->addSublayer(card);
        root->addSublayer(holder);
    }
};

void expectSamePixels(const CGImage& a, const CGImage& b)
{
    ASSERT_EQ(a.pixelWidth(), b.pixelWidth());
    ASSERT_EQ(a.pixelHeight(), b.pixelHeight());
    int differing = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x)
            differing += a.pixelAt(x, y) != b.pixelAt(x, y);
    }
    EXPECT_EQ(differing, 0);
}

struct GroupCase {
    const char* name;
    std::function<void(Card&)> change;
    // Whether the card's subtree must be drawn anew rather than its kept group painted.
    bool drawsAnew;
};

TEST(RenderGroupCache, AFadingLayerPaintsItsKeptGroupAndAnyOtherChangeDrawsItAnew)
{
    const GroupCase cases[] = {
        { "only the opacity", [](Card& c) { c.card->setOpacity(0.3); }, false },
        { "nothing", [](Card&) {}, false },
        { "a part's colour", [](Card& c) { c.background->setBackgroundColor(rgb(1, 1, 0)); }, true },
        { "a part moved", [](Card& c) { c.picture->setPosition(CGPointMake(12, 12)); }, true },
        { "a part hidden", [](Card& c) { c.ring->setHidden(true); }, true },
        { "a part faded", [](Card& c) { c.picture->setOpacity(0.5); }, true },
        { "the shadow", [](Card& c) { c.background->setShadowRadius(4); }, true },
        { "the image's pixels", [](Card& c) { CGContext::create(c.image.get())->fillRect(CGRectMake(0, 0, 6, 6), rgb(0, 1, 0).get()); },
            true },
        { "the label's text", [](Card& c) { c.label->setString("Maps"); }, true },
        { "the ring's path", [](Card& c) { c.ring->setPath(CGPathCreateWithRect(CGRectMake(1, 1, 10, 10), nullptr)); }, true },
        { "the card moved", [](Card& c) { c.card->setPosition(CGPointMake(21, 20)); }, true },
        { "the card clipped", [](Card& c) { c.card->setMasksToBounds(true); }, true },
        // The holder's own coordinates stay those of the root: only the clip changes.
        { "a narrower clip around the card", [](Card& c) { c.holder->setFrame(CGRectMake(0, 0, 40, 30)); }, true },
        { "a rounded clip around the card", [](Card& c) { c.holder->setCornerRadius(12); }, true },
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        quartz::Compositor compositor;
        Card card;
        ASSERT_TRUE(draw(compositor, card.root.get(), 2, true));
        std::size_t drawn = compositor.statistics().groupsDrawn;
        c.change(card);
        Ref<CGImage> again = draw(compositor, card.root.get(), 2, true);
        EXPECT_EQ(compositor.statistics().groupsDrawn - drawn, c.drawsAnew ? 1u : 0u);
        Ref<CGImage> fresh = draw(card.root.get(), 2, true);
        ASSERT_TRUE(again && fresh);
        expectSamePixels(*again, *fresh);
    }
}

// A kept group whose layer is no longer drawn is given back after a few renders; one drawn in
// every render stays.
TEST(RenderGroupCache, AGroupNotPaintedForAFewRendersIsGivenBack)
{
    for (int others : { 2, 12 }) {
        SCOPED_TRACE(testing::Message() << others << " renders of something else");
        quartz::Compositor compositor;
        Card card;
        ASSERT_TRUE(draw(compositor, card.root.get(), 2, true));
        Ref<CALayer> elsewhere = layer(CGRectMake(0, 0, 10, 10), rgb(0, 0, 0));
        for (int i = 0; i < others; ++i)
            ASSERT_TRUE(draw(compositor, elsewhere.get(), 1, true));
        std::size_t drawn = compositor.statistics().groupsDrawn;
        ASSERT_TRUE(draw(compositor, card.root.get(), 2, true));
        EXPECT_EQ(compositor.statistics().groupsDrawn - drawn, others > 8 ? 1u : 0u);
    }
}

// A colour that adapts to the appearance draws anew when the appearance changes.
TEST(RenderGroupCache, AnAppearanceChangeRedrawsAdaptiveColours)
{
    quartz::Compositor compositor;
    Card card;
    card.background->setBackgroundColor(CGColorCreateDynamic({ 1, 0, 0, 1 }, { 0, 0, 1, 1 }));
    ASSERT_TRUE(draw(compositor, card.root.get(), 2, true));
    quartz::setCurrentAppearance(quartz::Appearance::Dark);
    Ref<CGImage> dark = draw(compositor, card.root.get(), 2, true);
    Ref<CGImage> fresh = draw(card.root.get(), 2, true);
    quartz::setCurrentAppearance(quartz::Appearance::Light);
    ASSERT_TRUE(dark && fresh);
    expectSamePixels(*dark, *fresh);
}

// What a backdrop inside the group reads lies behind it, which no signature covers: such a
// group is drawn every time, and shows what is behind it now.
TEST(RenderGroupCache, AGroupWithABackdropIsDrawnEveryTime)
{
    quartz::Compositor compositor;
    Card card;
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    backdrop->setFrame(CGRectMake(0, 0, 32, 32));
    backdrop->setBlurRadius(2);
    card.card->insertSublayer(backdrop, 0);
    ASSERT_TRUE(draw(compositor, card.root.get(), 2, true));
    std::size_t drawn = compositor.statistics().groupsDrawn;
    card.root->setBackgroundColor(rgb(0, 0, 0));
    Ref<CGImage> again = draw(compositor, card.root.get(), 2, true);
    EXPECT_EQ(compositor.statistics().groupsDrawn, drawn);
    Ref<CGImage> fresh = draw(card.root.get(), 2, true);
    ASSERT_TRUE(again && fresh);
    expectSamePixels(*again, *fresh);
}

// A home screen as SpringBoard draws it: an opaque wallpaper picture with icons, a label and a
// translucent dock over it, 360 by 360 device pixels. The root draws nothing of its own, so that
// only the home screen can be kept.
struct Home {
    Ref<CALayer> root = layer(CGRectMake(0, 0, 120, 120));
    Ref<CALayer> home = layer(CGRectMake(0, 0, 120, 120));
    Ref<CALayer> wallpaper = layer(CGRectMake(0, 0, 120, 120));
    Ref<CGImage> picture = CGImage::create(CGSizeMake(120, 120), 3, true);
    Ref<CALayer> icon = layer(CGRectMake(10, 10, 20, 20), rgb(0, 0.5, 1));
    Ref<CATextLayer> label = CATextLayer::layer();
    Ref<CALayer> dock = layer(CGRectMake(5, 90, 110, 25), rgb(1, 1, 1, 0.4));

    Home()
    {
        Ref<CGContext> context = CGContext::create(picture.get());
        context->fillRect(CGRectMake(0, 0, 120, 120), rgb(0.2, 0.3, 0.6).get());
        context->fillRect(CGRectMake(30, 30, 50, 40), rgb(0.8, 0.4, 0.2, 0.7).get());
        wallpaper->setContents(picture);
        icon->setCornerRadius(5);
        label->setFrame(CGRectMake(8, 32, 40, 10));
        label->setString("Mail");
        label->setFont({ "Inter", 7, quartz::FontWeight::Regular });
        label->setForegroundColor(rgb(1, 1, 1));
        dock->setCornerRadius(8);
        for (CALayer* part : { wallpaper.get(), icon.get(), static_cast<CALayer*>(label.get()), dock.get() })
            home->addSublayer(part);
        root->addSublayer(home);
    }
};

struct PictureCase {
    const char* name;
    std::function<void(Home&)> setUp;
    // Whether the home screen is kept as a picture once it has drawn the same twice.
    bool kept;
};

TEST(RenderKeptPicture, AnOpaqueSubtreeThatDrawsTheSameIsCopiedWithTheSamePixels)
{
    const PictureCase cases[] = {
        { "opaque wallpaper under everything", [](Home&) {}, true },
        { "opaque background instead of a picture",
            [](Home& h) {
                h.wallpaper->setContents(nullptr);
                h.wallpaper->setBackgroundColor(rgb(0.1, 0.6, 0.3));
            },
            true },
        { "translucent picture",
            [](Home& h) {
                h.picture = CGImage::create(CGSizeMake(120, 120), 3, false);
                CGContext::create(h.picture.get())->fillRect(CGRectMake(0, 0, 120, 120), rgb(0.2, 0.3, 0.6).get());
                h.wallpaper->setContents(h.picture);
            },
            false },
        { "wallpaper short of the dock", [](Home& h) { h.wallpaper->setFrame(CGRectMake(0, 0, 120, 80)); }, false },
        { "wallpaper on half points", [](Home& h) { h.wallpaper->setFrame(CGRectMake(0.1, 0, 120, 120)); }, false },
        { "too small to be worth it",
            [](Home& h) {
                h.root->setBounds(CGRectMake(0, 0, 60, 60));
                h.home->setFrame(CGRectMake(0, 0, 60, 60));
                h.wallpaper->setFrame(CGRectMake(0, 0, 60, 60));
                h.dock->setFrame(CGRectMake(5, 40, 50, 15));
            },
            false },
        { "under a rounded clip",
            [](Home& h) {
                h.root->setMasksToBounds(true);
                h.root->setCornerRadius(20);
            },
            false },
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        quartz::Compositor compositor;
        Home home;
        c.setUp(home);
        Ref<CGImage> first = draw(compositor, home.root.get(), 3, true);
        std::size_t drawn = compositor.statistics().groupsDrawn;
        Ref<CGImage> second = draw(compositor, home.root.get(), 3, true);
        Ref<CGImage> third = draw(compositor, home.root.get(), 3, true);
        EXPECT_EQ(compositor.statistics().groupsDrawn - drawn, c.kept ? 1u : 0u);
        ASSERT_TRUE(first && second && third);
        expectSamePixels(*second, *first);
        expectSamePixels(*third, *first);
    }
}

// Once kept, any change to what the home screen draws draws it anew, and exactly.
TEST(RenderKeptPicture, AChangeDrawsTheSubtreeAnew)
{
    const std::pair<const char*, std::function<void(Home&)>> changes[] = {
        { "an icon moved", [](Home& h) { h.icon->setPosition(CGPointMake(60, 60)); } },
        { "the wallpaper's pixels",
            [](Home& h) { CGContext::create(h.picture.get())->fillRect(CGRectMake(0, 0, 30, 30), rgb(1, 0, 0).get()); } },
        { "the label's text", [](Home& h) { h.label->setString("Maps"); } },
        { "the dock's colour", [](Home& h) { h.dock->setBackgroundColor(rgb(0, 0, 0, 0.4)); } },
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        quartz::Compositor compositor;
        Home home;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(draw(compositor, home.root.get(), 3, true));
        change(home);
        Ref<CGImage> changed = draw(compositor, home.root.get(), 3, true);
        Ref<CGImage> fresh = draw(home.root.get(), 3, true);
        ASSERT_TRUE(changed && fresh);
        expectSamePixels(*changed, *fresh);
    }
}

// A blur over a kept picture, with nothing drawn between them, is made once and used again; any
// change to what it reads or how it blurs makes it again. The pixels are always those of a
// drawing from nothing.
TEST(RenderKeptPicture, ABlurOverAKeptPictureIsMadeOnceForThePixelsItReads)
{
    struct BlurCase {
        const char* name;
        std::function<void(Home&, CABackdropLayer&)> change;
        // Blurs made over the two drawings after the change: a changed setting blurs the same
        // picture once; a changed picture is drawn once as it is and then kept, with a blur
        // each time; a layer drawn over the picture leaves nothing to blur again.
        unsigned blurs;
    };
    const BlurCase cases[] = {
        { "nothing", [](Home&, CABackdropLayer&) {}, 0 },
        { "the blur fading", [](Home&, CABackdropLayer& b) { b.setOpacity(0.5); }, 0 },
        { "the wallpaper's pixels",
            [](Home& h, CABackdropLayer&) { CGContext::create(h.picture.get())->fillRect(CGRectMake(0, 0, 30, 30), rgb(1, 0, 0).get()); },
            2 },
        { "the blur's radius", [](Home&, CABackdropLayer& b) { b.setBlurRadius(6); }, 1 },
        { "its saturation", [](Home&, CABackdropLayer& b) { b.setSaturation(0.5); }, 1 },
        { "its tint", [](Home&, CABackdropLayer& b) { b.setTintColor(rgb(1, 1, 1, 0.3)); }, 1 },
        { "a smaller blur", [](Home&, CABackdropLayer& b) { b.setFrame(CGRectMake(10, 10, 60, 60)); }, 1 },
        { "a layer drawn between",
            [](Home& h, CABackdropLayer&) { h.root->insertSublayer(layer(CGRectMake(40, 40, 20, 20), rgb(0, 1, 0)), 1); }, 2 },
    };
    for (const BlurCase& c : cases) {
        SCOPED_TRACE(c.name);
        quartz::Compositor compositor;
        Home home;
        Ref<CABackdropLayer> blur = CABackdropLayer::layer();
        blur->setFrame(CGRectMake(0, 0, 120, 120));
        blur->setBlurRadius(4);
        home.root->addSublayer(blur);
        // Drawn, kept, copied: from the third drawing on the blur is made no more.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(draw(compositor, home.root.get(), 3, true));
        std::size_t blurred = compositor.statistics().backdropsBlurred;
        c.change(home, *blur);
        Ref<CGImage> changed = draw(compositor, home.root.get(), 3, true);
        Ref<CGImage> again = draw(compositor, home.root.get(), 3, true);
        EXPECT_EQ(compositor.statistics().backdropsBlurred - blurred, c.blurs);
        Ref<CGImage> fresh = draw(home.root.get(), 3, true);
        ASSERT_TRUE(changed && again && fresh);
        expectSamePixels(*changed, *fresh);
        expectSamePixels(*again, *fresh);
    }
}

}
