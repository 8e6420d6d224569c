// Backdrop layers: what is drawn behind them, blurred, tinted by the style, in their rounded
// bounds; and the same when scaled, collapsed or inside a translucent group.

#include "RenderTestSupport.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace rendertest;

// A 120-point opaque root of vertical stripes, 2 points of black and 2 of white, with a
// backdrop of 80 points at (20, 20) over them.
struct Stripes {
    Ref<CALayer> root = layer({ { 0, 0 }, { 120, 120 } }, rgb(1, 1, 1));
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();

    explicit Stripes(bool withBackdrop = true)
    {
        for (int x = 0; x < 120; x += 4)
            root->addSublayer(layer({ { static_cast<double>(x), 0 }, { 2, 120 } }, rgb(0, 0, 0)));
        backdrop->setFrame({ { 20, 20 }, { 80, 80 } });
        backdrop->setBlurRadius(8);
        if (withBackdrop)
            root->addSublayer(backdrop);
    }
};

// The lowest and highest red values along a row, over the columns [x0, x1).
std::pair<int, int> range(const CGImage& image, int y, int x0, int x1)
{
    int low = 255, high = 0;
    for (int x = x0; x < x1; ++x) {
        int r = pixel(image, x, y).r;
        low = std::min(low, r);
        high = std::max(high, r);
    }
    return { low, high };
}

TEST(RenderBlur, ABlurViewOverStripesShowsNoStripes)
{
    Stripes scene;
    for (double scale : { 1.0, 2.0, 3.0 }) {
        SCOPED_TRACE(testing::Message() << "scale " << scale);
        Ref<CGImage> image = draw(scene.root.get(), scale, true);
        auto px = [&](double points) { return static_cast<int>(points * scale); };
        for (double y : { 30.0, 60.0, 90.0 }) {
            auto [low, high] = range(*image, px(y), px(30), px(90));
            EXPECT_LE(high - low, 12) << "row " << y << ": the stripes are gone";
            EXPECT_NEAR((low + high) / 2.0, 127.5, 10) << "an even grey";
        }
        auto [low, high] = range(*image, px(10), px(30), px(90));
        EXPECT_EQ(low, 0) << "above the blur the stripes stay";
        EXPECT_EQ(high, 255);
    }
}

// Over black, a style's tint shows as it is, drawn first in the light appearance. Prominent and
// the materials take a dark tint of the same translucency in the dark appearance, on a backdrop
// made while it was light; the fixed light style keeps its white; and back in the light
// appearance the first tint returns.
TEST(RenderBlur, StylesTintTheBlurInEachAppearanceAtTheirOwnTranslucency)
{
    struct Case {
        long style;
        int light; // grey over black in each appearance
        int dark;
    } cases[] = {
        { 1, 77, 77 }, // light: white at 0.3 in both
        { 5, 179, 20 }, // prominent: white at 0.7, then grey 0.11 at 0.7
        { 6, 89, 9 }, // ultra-thin material: white at 0.35, then grey 0.1 at 0.35
        { 16, 9, 9 }, // the dark ultra-thin material stays dark
    };
    auto overBlack = [](long style) {
        Ref<CALayer> root = layer({ { 0, 0 }, { 40, 40 } }, rgb(0, 0, 0));
        Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
        backdrop->setFrame({ { 0, 0 }, { 40, 40 } });
        EXPECT_TRUE(backdrop->setStyle(style));
        root->addSublayer(backdrop);
        return root;
    };
    quartz::setCurrentAppearance(quartz::Appearance::Light);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style);
        EXPECT_TRUE(near(pixel(*draw(overBlack(c.style).get(), 2, true), 40, 40), grey(c.light), 3)) << "first drawn light";
        Ref<CALayer> root = overBlack(c.style);
        for (auto [appearance, level] :
            { std::pair { quartz::Appearance::Dark, c.dark }, std::pair { quartz::Appearance::Light, c.light } }) {
            quartz::setCurrentAppearance(appearance);
            Ref<CGImage> image = draw(root.get(), 2, true);
            EXPECT_TRUE(near(pixel(*image, 40, 40), grey(level), 3)) << (appearance == quartz::Appearance::Dark ? "dark" : "light");
        }
    }
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    EXPECT_FALSE(backdrop->setStyle(99)) << "no such style";
    EXPECT_EQ(backdrop->style(), -1);
}

TEST(RenderBlur, SaturationMovesColoursFromTheirGrey)
{
    // A flat colour blurs to itself; saturation 0 then leaves its luminance, 0.2126 of red.
    Ref<CALayer> root = layer({ { 0, 0 }, { 40, 40 } }, rgb(1, 0, 0));
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    backdrop->setFrame({ { 0, 0 }, { 40, 40 } });
    backdrop->setBlurRadius(5);
    root->addSublayer(backdrop);
    EXPECT_TRUE(near(pixel(*draw(root.get(), 1, true), 20, 20), red, 1)) << "a flat colour blurs to itself";
    backdrop->setSaturation(0);
    EXPECT_TRUE(near(pixel(*draw(root.get(), 1, true), 20, 20), grey(54), 2));
}

TEST(RenderBlur, KeepsToItsRoundedBounds)
{
    Stripes reference(false);
    Ref<CGImage> sharp = draw(reference.root.get(), 2, true);
    Stripes scene;
    scene.backdrop->setCornerRadius(20);
    Ref<CGImage> image = draw(scene.root.get(), 2, true);
    // The corner's circle: centre (40, 40) points, radius 20 points.
    for (int y = 40; y < 80; y += 3) {
        for (int x = 40; x < 80; x += 3) {
            double distance = std::hypot((x + 0.5) / 2 - 40, (y + 0.5) / 2 - 40);
            if (distance > 20.5 && (x + 0.5) / 2 < 40 && (y + 0.5) / 2 < 40) {
                EXPECT_EQ(image->pixelAt(x, y), sharp->pixelAt(x, y)) << "outside the curve, pixel " << x << "," << y;
            }
        }
    }
    auto [low, high] = range(*image, 60, 80, 180);
    EXPECT_LE(high - low, 12) << "along the middle the blur is whole";
}

TEST(RenderBlur, AScaledBlurCoversOnlyItsScaledPlaceAndACollapsedOneNothing)
{
    Stripes reference(false);
    Ref<CGImage> sharp = draw(reference.root.get(), 1, true);

    Stripes scene;
    scene.backdrop->setAffineTransform(CGAffineTransformMakeScale(0.5, 0.5)); // now 40 points across, 40...80
    Ref<CGImage> image = draw(scene.root.get(), 1, true);
    auto [low, high] = range(*image, 60, 45, 75);
    EXPECT_LE(high - low, 12) << "blurred inside";
    for (int x = 20; x < 38; ++x)
        EXPECT_EQ(image->pixelAt(x, 60), sharp->pixelAt(x, 60)) << "left of the scaled blur, pixel " << x;

    scene.backdrop->setAffineTransform(CGAffineTransformMakeScale(0, 0));
    image = draw(scene.root.get(), 1, true);
    for (int y = 0; y < 120; y += 7) {
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(image->pixelAt(x, y), sharp->pixelAt(x, y)) << "pixel " << x << "," << y;
    }
}

TEST(RenderBlur, ATurnedBlurBlursInsideItsTurnedBounds)
{
    // An eighth of a turn: the blur covers a diamond; the corners of the square around it keep
    // their stripes.
    Stripes reference(false);
    Ref<CGImage> sharp = draw(reference.root.get(), 1, true);
    Stripes scene;
    scene.backdrop->setAffineTransform(CGAffineTransformMakeRotation(M_PI / 4));
    Ref<CGImage> image = draw(scene.root.get(), 1, true);
    auto [low, high] = range(*image, 60, 45, 75);
    EXPECT_LE(high - low, 12) << "blurred around the middle";
    // (25, 25) lies in the square the layer had, outside the diamond it turned into.
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(image->pixelAt(22 + d, 22), sharp->pixelAt(22 + d, 22)) << "pixel " << 22 + d;
}

TEST(RenderBlur, InsideATranslucentGroupItStillBlursWhatIsBehind)
{
    // At half opacity the blur lets half of the sharp stripes through: 0 and 255 become
    // about 64 and 191. Alone in its translucent parent the blur takes the opacity itself;
    // with a sibling the parent is drawn as a group, and the blur must still find the
    // stripes behind the group.
    for (bool withSibling : { false, true }) {
        SCOPED_TRACE(withSibling ? "in a group" : "taking the opacity itself");
        Stripes scene;
        scene.backdrop->removeFromSuperlayer();
        Ref<CALayer> parent = layer({ { 0, 0 }, { 120, 120 } });
        parent->setOpacity(0.5);
        parent->addSublayer(scene.backdrop);
        if (withSibling)
            parent->addSublayer(layer({ { 110, 110 }, { 5, 5 } }, rgb(1, 0, 0)));
        scene.root->addSublayer(parent);
        Ref<CGImage> image = draw(scene.root.get(), 1, true);
        for (int x = 40; x < 80; ++x) {
            int sharp = (x % 4) < 2 ? 0 : 255;
            EXPECT_NEAR(pixel(*image, x, 60).r, sharp / 2.0 + 64, 10) << "pixel " << x;
        }
    }
}

TEST(RenderBlur, SeesWhatItsSuperlayersDrewBeforeIt)
{
    // The blur takes what is drawn so far, wherever it came from: here the superlayer's own
    // background, half red and half blue under it.
    Ref<CALayer> root = layer({ { 0, 0 }, { 60, 20 } }, rgb(1, 0, 0));
    root->addSublayer(layer({ { 30, 0 }, { 30, 20 } }, rgb(0, 0, 1)));
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    backdrop->setFrame({ { 0, 0 }, { 60, 20 } });
    backdrop->setBlurRadius(6);
    root->addSublayer(backdrop);
    Ref<CGImage> image = draw(root.get(), 1, true);
    Pixel middle = pixel(*image, 30, 10);
    EXPECT_NEAR(middle.r, 128, 25) << "red and blue meet in the middle";
    EXPECT_NEAR(middle.b, 128, 25);
    EXPECT_GT(pixel(*image, 2, 10).r, 230) << "red stays red far from the seam";
    EXPECT_GT(pixel(*image, 58, 10).b, 230);
}

}
