// Shadows: a blurred mask of the layer's shape, in its colour and opacity at its offset.

#include "CairoHandles.h"
#include "ImageSurface.h"
#include "Render/ShadowPainter.h"
#include "RenderTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace rendertest;
using quartz::ContextHandle;
using quartz::createImageSurface;
using quartz::PatternHandle;
using quartz::SurfaceHandle;

// The standard normal distribution's upper tail: the share of a Gaussian blur of a straight
// edge that reaches past the edge by t standard deviations.
double upperTail(double t) { return 0.5 * std::erfc(t / std::sqrt(2.0)); }

// A 20-point square at (40, 40) in a clear 100-point root, casting a black shadow of radius 4
// at full opacity with no offset; its own background is clear black, so only the shadow shows.
struct ShadowScene {
    Ref<CALayer> root = layer({ { 0, 0 }, { 100, 100 } });
    Ref<CALayer> square = layer({ { 40, 40 }, { 20, 20 } }, rgb(0, 0, 0, 0.001));

    ShadowScene()
    {
        square->setShadowOpacity(1);
        square->setShadowRadius(4);
        square->setShadowOffset({ 0, 0 });
        root->addSublayer(square);
    }
};

TEST(RenderShadow, FallsOffSmoothlyLikeAGaussianBlurOfTheEdge)
{
    ShadowScene scene;
    for (double scale : { 1.0, 3.0 }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        Ref<CGImage> image = draw(scene.root.get(), scale);
        double sigma = 4 * scale;
        double edge = 60 * scale; // the square's right edge, in pixels
        int row = static_cast<int>(50 * scale);
        double previous = 256;
        for (int x = static_cast<int>(edge - 2 * sigma); x < static_cast<int>(edge + 4 * sigma); ++x) {
            double alpha = pixel(*image, x, row).a;
            double expected = 255 * upperTail((x + 0.5 - edge) / sigma);
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << (x + 0.5 - edge) / sigma << " sigmas past the edge");
            EXPECT_NEAR(alpha, expected, 20);
            EXPECT_LE(alpha, previous + 1) << "it only fades outwards";
            EXPECT_LE(previous - alpha, 255 * 0.45 / sigma + 3) << "no step steeper than the Gaussian's";
            previous = alpha;
        }
        EXPECT_LE(pixel(*image, static_cast<int>(edge + 3.5 * sigma), row).a, 2) << "gone by three and a half radii";
    }
}

TEST(RenderShadow, IsClippedByNothingAroundIt)
{
    // The shadow reaches past the square, past a superlayer smaller than it that does not mask,
    // and past the group of a translucent superlayer, whose pixels are only the ones its
    // drawing reaches.
    Ref<CGImage> free = draw(ShadowScene().root.get(), 1);

    ShadowScene inSmallParent;
    Ref<CALayer> parent = layer({ { 40, 40 }, { 20, 20 } });
    inSmallParent.root->addSublayer(parent);
    inSmallParent.square->setFrame({ { 0, 0 }, { 20, 20 } });
    parent->addSublayer(inSmallParent.square);
    parent->addSublayer(layer({ { 5, 5 }, { 2, 2 } }, rgb(0, 0, 0, 0.001)));
    Ref<CGImage> nested = draw(inSmallParent.root.get(), 1);

    parent->setOpacity(0.5);
    Ref<CGImage> grouped = draw(inSmallParent.root.get(), 1);

    for (int x : { 61, 63, 65, 67 }) {
        SCOPED_TRACE(testing::Message() << "pixel " << x << " right of the square");
        int alpha = pixel(*free, x, 50).a;
        EXPECT_GT(alpha, 3);
        EXPECT_NEAR(pixel(*nested, x, 50).a, alpha, 1);
        EXPECT_NEAR(pixel(*grouped, x, 50).a, alpha / 2.0, 2);
    }
}

TEST(RenderShadow, PositiveOffsetsMoveItRightAndDown)
{
    ShadowScene scene;
    scene.square->setShadowOffset({ 6, 8 });
    Ref<CGImage> image = draw(scene.root.get(), 1);
    // The shadow's square now spans 46...66 across and 48...68 down; its blur reaches about
    // 8 points (two radii) beyond that.
    EXPECT_GT(pixel(*image, 62, 58).a, 150) << "inside the moved shape, right of the layer";
    EXPECT_GT(pixel(*image, 56, 66).a, 120) << "inside the moved shape, below the layer";
    EXPECT_LT(pixel(*image, 38, 58).a, 20) << "left of the layer, where it moved away from";
    EXPECT_LT(pixel(*image, 56, 38).a, 10) << "above the layer";
}

TEST(RenderShadow, TakesItsColourAndOpacityAndIsMaskedWithTheLayer)
{
    ShadowScene scene;
    scene.square->setShadowColor(rgb(0, 0, 1));
    scene.square->setShadowOpacity(0.5);
    Ref<CGImage> image = draw(scene.root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 50, 50), atOpacity(blue, 0.5), 3)) << "half-opaque blue under the middle of the square";

    // Masking to bounds cuts the shadow to the layer's bounds, as the phone does.
    scene.square->setMasksToBounds(true);
    image = draw(scene.root.get(), 1);
    EXPECT_EQ(pixel(*image, 62, 50).a, 0);
    EXPECT_GT(pixel(*image, 58, 50).a, 40);
}

TEST(RenderShadow, UnderAnOpaqueLayerShowsAllAroundItAsUnderATranslucentOne)
{
    // An opaque white rounded card leaves the shadow under it out; what shows around it must be
    // the same as around a card that lets the shadow show through (by a hair).
    auto drawn = [](double alpha) {
        Ref<CALayer> root = layer({ { 0, 0 }, { 100, 100 } }, rgb(1, 0, 0));
        Ref<CALayer> card = layer({ { 30, 25 }, { 40, 50 } }, rgb(1, 1, 1, alpha));
        card->setCornerRadius(8);
        card->setShadowOpacity(0.6);
        card->setShadowRadius(5);
        root->addSublayer(card);
        return draw(root.get(), 3, true);
    };
    Ref<CGImage> opaque = drawn(1);
    Ref<CGImage> reference = drawn(0.999);
    int shaded = 0;
    for (int y = 0; y < 300; y += 2) {
        for (int x = 0; x < 300; x += 2) {
            bool onCard = x >= 90 + 24 && x < 210 - 24 && y >= 75 + 24 && y < 225 - 24;
            Pixel p = pixel(*opaque, x, y);
            if (onCard) {
                ASSERT_TRUE(near(p, white, 0)) << "pixel " << x << "," << y;
                continue;
            }
            ASSERT_TRUE(near(p, pixel(*reference, x, y), 1)) << "pixel " << x << "," << y;
            shaded += p.r < 250;
        }
    }
    EXPECT_GT(shaded, 1000) << "a shadow all around";
}

TEST(RenderShadow, AShadowPathCastsItsOwnShape)
{
    ShadowScene scene;
    // A thin bar under the square's bottom edge, blurred by 1 point.
    scene.square->setShadowPath(CGPathCreateWithRect({ { 0, 18 }, { 20, 6 } }, nullptr));
    scene.square->setShadowRadius(1);
    Ref<CGImage> image = draw(scene.root.get(), 3);
    EXPECT_LT(pixel(*image, 150, 135).a, 5) << "nothing where the path is not";
    EXPECT_GT(pixel(*image, 150, 183).a, 240) << "the bar, past the layer's bottom edge";
}

TEST(RenderShadow, TurnsWithItsLayer)
{
    // An eighth of a turn makes the square a diamond; its shadow is a blurred diamond: strong
    // just past its tips, which reach 14 points from the centre, and nothing at the corners of
    // the square it came from.
    ShadowScene scene;
    scene.square->setAffineTransform(CGAffineTransformMakeRotation(M_PI / 4));
    Ref<CGImage> image = draw(scene.root.get(), 2);
    EXPECT_GT(pixel(*image, 2 * 65, 2 * 50).a, 30) << "past the right tip";
    EXPECT_GT(pixel(*image, 2 * 50, 2 * 35).a, 30) << "past the top tip";
    EXPECT_LT(pixel(*image, 2 * 62, 2 * 38).a, 20) << "out by the square's corner, 7 points from the diamond";
}

TEST(RenderShadow, MasksAreMadeOnceForTheSameSizeAndRadius)
{
    quartz::Compositor compositor;
    ShadowScene scene;
    Ref<CGImage> first = draw(compositor, scene.root.get(), 2);
    EXPECT_EQ(compositor.statistics().shadowMasksMade, 1u);
    // Moved elsewhere, the same shadow takes the mask it has.
    scene.square->setPosition({ 30, 70 });
    draw(compositor, scene.root.get(), 2);
    EXPECT_EQ(compositor.statistics().shadowMasksMade, 1u);
    // Another radius, another size or another scale needs its own.
    scene.square->setShadowRadius(6);
    draw(compositor, scene.root.get(), 2);
    scene.square->setBounds({ { 0, 0 }, { 30, 20 } });
    draw(compositor, scene.root.get(), 2);
    draw(compositor, scene.root.get(), 1);
    EXPECT_EQ(compositor.statistics().shadowMasksMade, 4u);
    EXPECT_EQ(compositor.statistics().shadowCopiesMade, 0u) << "each on whole pixels";
}

TEST(RenderShadow, OnlyShadowsHeldStillBetweenPixelsKeepCopiesOfTheirMasks)
{
    // Moved by a new fraction of a pixel every frame, the shadow is filtered as it is drawn:
    // no copy of its mask is made, however many frames. Held still, it keeps a copy moved by
    // its fraction; so does a second shadow of the same shape held still at another fraction.
    quartz::Compositor compositor;
    ShadowScene scene;
    for (int frame = 1; frame <= 12; ++frame) {
        scene.square->setPosition({ 50 + 0.13 * frame, 50 + 0.07 * frame });
        draw(compositor, scene.root.get(), 3);
    }
    EXPECT_EQ(compositor.statistics().shadowMasksMade, 1u);
    EXPECT_EQ(compositor.statistics().shadowCopiesMade, 0u);
    draw(compositor, scene.root.get(), 3);
    EXPECT_EQ(compositor.statistics().shadowCopiesMade, 1u);

    Ref<CALayer> twin = layer({ { 10, 10 }, { 20, 20 } }, rgb(0, 0, 0, 0.001));
    twin->setShadowOpacity(1);
    twin->setShadowRadius(4);
    twin->setShadowOffset({ 0, 0 });
    twin->setPosition({ 20.2, 20.5 });
    scene.root->addSublayer(twin);
    draw(compositor, scene.root.get(), 3);
    EXPECT_EQ(compositor.statistics().shadowCopiesMade, 1u) << "the twin's fraction is new";
    draw(compositor, scene.root.get(), 3);
    EXPECT_EQ(compositor.statistics().shadowCopiesMade, 2u) << "each held still, each from its copy";
    draw(compositor, scene.root.get(), 3);
    EXPECT_EQ(compositor.statistics().shadowCopiesMade, 2u);
    EXPECT_EQ(compositor.statistics().shadowMasksMade, 1u) << "the twin shares the mask";
}

TEST(RenderShadow, BetweenPixelsItIsExactlyItsMaskFilteredThere)
{
    // A shadow that falls between device pixels is filtered as it is drawn the first time, and
    // drawn from a copy of its mask moved by the fraction beforehand once it is drawn there
    // again: both pictures must be exactly that of the mask itself composited there through
    // cairo's bilinear filter. The mask is read back from the shadow drawn in opaque black on
    // whole pixels, where the picture's alpha is the mask's own.
    constexpr double scale = 2;
    constexpr CGSize size { 30, 20 };
    // A shape given by a path on a layer drawing nothing else, or an opaque rounded card whose
    // shadow only shows around it. (The card of the mask is all but clear, so that the alpha is
    // the shadow's alone; the mask is the same, kept by shape and blur.)
    auto caster = [&](bool card, CGPoint position, CGColor* colour, double opacity, bool forMask) {
        Ref<CALayer> made = layer({ { 0, 0 }, size });
        if (card) {
            made->setBackgroundColor(rgb(1, 1, 1, forMask ? 0.001 : 1));
            made->setCornerRadius(4);
        } else {
            made->setShadowPath(CGPathCreateWithRoundedRect({ { 2, 3 }, { 26, 14 } }, 5, 5, nullptr));
        }
        made->setPosition(position);
        made->setShadowColor(colour);
        made->setShadowOpacity(opacity);
        made->setShadowRadius(3);
        made->setShadowOffset({ 0, 2 });
        return made;
    };
    auto background = [] {
        Ref<CALayer> made = layer({ { 0, 0 }, { 80, 80 } }, rgb(0.93, 0.35, 0.12));
        made->addSublayer(layer({ { 10, 30 }, { 60, 12 } }, rgb(0.1, 0.8, 0.3, 0.6)));
        return made;
    };
    Ref<CGColor> colour = rgb(0.2, 0.5, 0.9);
    constexpr double opacity = 0.45;

    for (bool card : { false, true }) {
        // At (40, 40) the mask's corner falls on a whole device pixel.
        Ref<CALayer> alone = layer({ { 0, 0 }, { 80, 80 } });
        alone->addSublayer(caster(card, { 40, 40 }, rgb(0, 0, 0).get(), 1, true));
        Ref<CGImage> onWholePixels = draw(alone.get(), scale);
        int side = onWholePixels->pixelWidth();
        SurfaceHandle mask = createImageSurface(CAIRO_FORMAT_A8, side, side);
        ASSERT_TRUE(mask);
        cairo_surface_flush(mask.get());
        unsigned char* bytes = cairo_image_surface_get_data(mask.get());
        int stride = cairo_image_surface_get_stride(mask.get());
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x)
                bytes[y * stride + x] = static_cast<unsigned char>(pixel(*onWholePixels, x, y).a);
        }
        cairo_surface_mark_dirty(mask.get());
        ASSERT_GT(pixel(*onWholePixels, 2 * 40, 2 * 42).a, 240) << "the middle of the shadow";

        struct Move {
            double dx, dy;
        };
        for (Move move : { Move { 0.3, 0.7 }, Move { -1.45, 0.2 }, Move { 0.5, 0 }, Move { 0, -0.125 }, Move { 3.2, 2.9 } }) {
            SCOPED_TRACE(testing::Message() << (card ? "card" : "path") << " moved by " << move.dx << ", " << move.dy << " points");
            quartz::Compositor compositor;
            CGPoint position { 40 + move.dx, 40 + move.dy };
            Ref<CALayer> scene = background();
            scene->addSublayer(caster(card, position, colour.get(), opacity, false));
            Ref<CGImage> first = draw(compositor, scene.get(), scale);
            EXPECT_EQ(compositor.statistics().shadowCopiesMade, 0u) << "the mask alone";
            Ref<CGImage> again = draw(compositor, scene.get(), scale);
            bool between = std::abs(move.dx * scale - std::round(move.dx * scale)) > 0
                || std::abs(move.dy * scale - std::round(move.dy * scale)) > 0;
            EXPECT_EQ(compositor.statistics().shadowCopiesMade, between ? 1u : 0u) << "the mask, and its copy moved by the fraction";

            // The same by hand: the background, the mask filtered at the fraction, the card.
            Ref<CGImage> expected = draw(background().get(), scale);
            {
                ContextHandle owner(cairo_create(quartz::surfaceOf(*expected)));
                cairo_t* cr = owner.get();
                cairo_set_source_rgba(cr, 0.2, 0.5, 0.9, opacity);
                PatternHandle pattern(cairo_pattern_create_for_surface(mask.get()));
                cairo_matrix_t place;
                cairo_matrix_init_translate(&place, -move.dx * scale, -move.dy * scale);
                cairo_pattern_set_matrix(pattern.get(), &place);
                cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
                cairo_mask(cr, pattern.get());
            }
            cairo_surface_mark_dirty(quartz::surfaceOf(*expected));
            quartz::markImageChanged(*expected);
            if (card) {
                Ref<CALayer> onTop = layer({ { 0, 0 }, { 80, 80 } });
                Ref<CALayer> plain = caster(true, position, colour.get(), 0, false);
                onTop->addSublayer(plain);
                quartz::renderLayerInContext(onTop.get(), CGContext::create(expected.get()).get());
            }
            for (const Ref<CGImage>& drawn : { first, again }) {
                int differing = 0;
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x)
                        differing += drawn->pixelAt(x, y) != expected->pixelAt(x, y);
                }
                EXPECT_EQ(differing, 0) << (drawn == first ? "filtered as drawn" : "from the moved copy");
            }
        }
    }
}

}
