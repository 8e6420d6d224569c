// Shadows: a blurred mask of the layer's shape, in its colour and opacity at its offset.

#include "Render/ShadowPainter.h"
#include "RenderTestSupport.h"

#include <cmath>
#include <vector>

namespace {

using namespace rendertest;

// The standard normal distribution's upper tail: the share of a Gaussian blur of a straight
// edge that reaches past the edge by t standard deviations.
double upperTail(double t) { return 0.5 * std::erfc(t / std::sqrt(2.0)); }

// A 20-point square at (40, 40) in a clear 100-point root, casting a black shadow of radius 4
// at full opacity with no offset; its own background is clear black, so only the shadow shows.
struct ShadowScene {
    Ref<CALayer> root = layer({ { 0, 0 }, { 100, 100 } });
    Ref<CALayer> square = layer({ { 40, 40 }, { 20, 20 } }, rgb(0, 0, 0, 0.001).get());

    ShadowScene()
    {
        square->setShadowOpacity(1);
        square->setShadowRadius(4);
        square->setShadowOffset({ 0, 0 });
        root->addSublayer(square.get());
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
    inSmallParent.root->addSublayer(parent.get());
    inSmallParent.square->setFrame({ { 0, 0 }, { 20, 20 } });
    parent->addSublayer(inSmallParent.square.get());
    parent->addSublayer(layer({ { 5, 5 }, { 2, 2 } }, rgb(0, 0, 0, 0.001).get()).get());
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
    scene.square->setShadowColor(rgb(0, 0, 1).get());
    scene.square->setShadowOpacity(0.5);
    Ref<CGImage> image = draw(scene.root.get(), 1);
    EXPECT_TRUE(near(pixel(*image, 50, 50), { 128, 0, 0, 128 }, 3)) << "half-opaque blue under the middle of the square";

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
        Ref<CALayer> root = layer({ { 0, 0 }, { 100, 100 } }, rgb(1, 0, 0).get());
        Ref<CALayer> card = layer({ { 30, 25 }, { 40, 50 } }, rgb(1, 1, 1, alpha).get());
        card->setCornerRadius(8);
        card->setShadowOpacity(0.6);
        card->setShadowRadius(5);
        root->addSublayer(card.get());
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
                ASSERT_TRUE(near(p, { 255, 255, 255, 255 }, 0)) << "pixel " << x << "," << y;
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
    scene.square->setShadowPath(CGPathCreateWithRect({ { 0, 18 }, { 20, 6 } }, nullptr).get());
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
    quartz::render::clearShadowCache();
    ShadowScene scene;
    std::size_t made = quartz::render::shadowMasksMade();
    Ref<CGImage> first = draw(scene.root.get(), 2);
    EXPECT_EQ(quartz::render::shadowMasksMade(), made + 1);
    // Moved elsewhere, the same shadow takes the mask it has.
    scene.square->setPosition({ 30, 70 });
    draw(scene.root.get(), 2);
    EXPECT_EQ(quartz::render::shadowMasksMade(), made + 1);
    // Another radius, another size or another scale needs its own.
    scene.square->setShadowRadius(6);
    draw(scene.root.get(), 2);
    scene.square->setBounds({ { 0, 0 }, { 30, 20 } });
    draw(scene.root.get(), 2);
    draw(scene.root.get(), 1);
    EXPECT_EQ(quartz::render::shadowMasksMade(), made + 4);
    EXPECT_EQ(quartz::render::shadowCacheEntryCount(), 4u);
}

}
