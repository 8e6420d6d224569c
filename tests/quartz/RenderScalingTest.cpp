// Layers drawn while an animation of a transform scales them: every frame lands at a new size,
// so the renderer draws them from what its caches hold (shadows from a mask of the nearest
// whole-pixel size, images from a copy at most a step larger, shape masks made for the one
// frame) instead of keeping something new each frame. Once the motion is over, the pictures
// are exactly those of the layers drawn at rest.

#include "Render/ScaledImageCache.h"
#include "Render/ShadowPainter.h"
#include "Render/ShapeMasks.h"
#include "RenderTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace rendertest;

constexpr double drawingScale = 3;
// The scale the motion starts from; it ends at the scale the group rests at.
constexpr double startScale = 0.35;
constexpr double motionSeconds = 1;

// A smooth 200 by 200 pixel picture: red grows across, green down. Drawn in a 60-point view at
// scale 3 it is resampled, and a shift of half a pixel changes no pixel by more than one level
// or two.
Ref<CGImage> gradientImage()
{
    constexpr int side = 200;
    std::vector<std::uint32_t> pixels(side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint32_t red = static_cast<std::uint32_t>(x * 255 / (side - 1));
            std::uint32_t green = static_cast<std::uint32_t>(y * 255 / (side - 1));
            pixels[y * side + x] = 0xff000000u | red << 16 | green << 8 | 0x80u;
        }
    }
    return CGImage::createWithPixels(side, side, 1, true, pixels.data());
}

// One kind of layer the painters keep something for. `sigma` is the shadow's blur in points
// and `shadowOpacity` its opacity, for the kinds that cast one.
struct Case {
    const char* name;
    std::function<Ref<CALayer>()> make;
    double sigma { 0 };
    double shadowOpacity { 0 };
    bool image { false };
};

const Case cases[] = {
    { "rounded background",
        [] {
            Ref<CALayer> made = layer({ { 20, 20 }, { 60, 60 } }, rgb(0.1, 0.3, 0.9));
            made->setCornerRadius(14);
            return made;
        } },
    { "shadow of a rounded layer",
        [] {
            Ref<CALayer> made = layer({ { 30, 30 }, { 40, 40 } }, rgb(0, 0, 0, 0.001));
            made->setCornerRadius(8);
            made->setShadowOpacity(1);
            made->setShadowRadius(4);
            made->setShadowOffset({ 0, 2 });
            return made;
        },
        4, 1 },
    { "shadow around an opaque card, which hides the part under it",
        [] {
            Ref<CALayer> made = layer({ { 25, 20 }, { 50, 60 } }, rgb(1, 1, 1));
            made->setCornerRadius(10);
            made->setShadowOpacity(0.6);
            made->setShadowRadius(5);
            made->setShadowOffset({ 0, 3 });
            return made;
        },
        5, 0.6 },
    { "shadow of a path, the layer drawing nothing else",
        [] {
            Ref<CALayer> made = layer({ { 26, 26 }, { 48, 48 } });
            made->setShadowPath(CGPathCreateWithRoundedRect({ { 10, 10 }, { 28, 28 } }, 9, 9, nullptr));
            made->setShadowOpacity(0.4);
            made->setShadowRadius(5);
            made->setShadowOffset({ 0, 0 });
            return made;
        },
        5, 0.4 },
    { "shadow of a symbol's glyph",
        [] {
            Ref<CALayer> made = layer({ { 36, 36 }, { 28, 28 } });
            made->setContentsSymbol("xmark");
            made->setContentsTintColor(rgb(1, 1, 1));
            made->setShadowOpacity(1);
            made->setShadowRadius(2);
            made->setShadowOffset({ 0, 0 });
            return made;
        },
        2, 1 },
    { "symbol",
        [] {
            Ref<CALayer> made = layer({ { 30, 30 }, { 40, 40 } });
            made->setContentsSymbol("magnifyingglass");
            made->setContentsTintColor(rgb(0.9, 0.2, 0.1));
            return made;
        } },
    { "rounded image view showing a resampled image",
        [] {
            Ref<CALayer> made = layer({ { 20, 20 }, { 60, 60 } });
            made->setContents(gradientImage());
            made->setCornerRadius(12);
            made->setMasksToBounds(true);
            return made;
        },
        0, 0, true },
};

const Case& caseNamed(std::string_view name)
{
    const Case* found = std::find_if(std::begin(cases), std::end(cases), [&](const Case& kind) { return kind.name == name; });
    if (found == std::end(cases))
        throw std::logic_error("no case named " + std::string(name));
    return *found;
}

// A clear 100-point root holding a group the size of the root, scaled about its centre, with
// the case's layer in it.
struct Scene {
    Ref<CALayer> root = layer({ { 0, 0 }, { 100, 100 } });
    Ref<CALayer> group = layer({ { 0, 0 }, { 100, 100 } });

    Scene(const Case& kind, CGAffineTransform atRest)
    {
        group->setAffineTransform(atRest);
        group->addSublayer(kind.make());
        root->addSublayer(group);
    }

    // Starts the group's motion from the start scale to the one it rests at, linear in time.
    void startMotion()
    {
        Ref<CABasicAnimation> motion
            = make<CABasicAnimation>(CALayerProperty::Transform, CGAffineTransformMakeScale(startScale, startScale),
                group->affineTransform(), motionSeconds, 0.0, CAMediaTimingFunction::linear());
        ASSERT_TRUE(group->addAnimation(motion));
    }

    Ref<CGImage> draw(quartz::Compositor& compositor) const { return rendertest::draw(compositor, root.get(), drawingScale); }
};

// Runs the clock until nothing is left scheduled, so that no motion reaches the next test.
void runClockOut()
{
    CAClock& clock = CAClock::shared();
    while (std::optional<double> due = clock.nextDueTime())
        clock.advanceTo(*due);
}

int differingPixels(const CGImage& a, const CGImage& b)
{
    int count = 0;
    for (int y = 0; y < a.pixelHeight(); ++y) {
        for (int x = 0; x < a.pixelWidth(); ++x)
            count += a.pixelAt(x, y) != b.pixelAt(x, y);
    }
    return count;
}

int channelDifference(const Pixel& a, const Pixel& b)
{
    return std::max({ std::abs(a.a - b.a), std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b) });
}

TEST(RenderScaling, OnceTheMotionIsOverTheLayerIsDrawnExactlyAsAtRest)
{
    std::optional<quartz::Compositor> compositor;
    // Whatever the frames in motion left in the caches, the first frame at rest is the picture
    // of the layer drawn at rest with nothing kept from before, at full size and at a scale of
    // its own held still; and so is the layer held still at any of the scales the motion drew
    // it at, whose sizes the caches may now hold something for.
    CAClock& clock = CAClock::shared();
    for (const Case& kind : cases) {
        for (double restScale : { 1.0, 0.8 }) {
            SCOPED_TRACE(testing::Message() << kind.name << ", resting at scale " << restScale);
            compositor.emplace();
            CGAffineTransform resting = CGAffineTransformMakeScale(restScale, restScale);
            Ref<CGImage> atRest = Scene(kind, resting).draw(*compositor);

            compositor.emplace();
            Scene scene(kind, resting);
            scene.startMotion();
            std::size_t shapeMasks = compositor->statistics().shapeMasksKept;
            std::vector<CGAffineTransform> passed;
            for (int frame = 1; frame <= 12; ++frame) {
                clock.advanceBy(motionSeconds / 13);
                scene.draw(*compositor);
                passed.push_back(scene.group->presentation().transform);
            }
            EXPECT_EQ(compositor->statistics().shapeMasksKept, shapeMasks) << "no shape mask is kept for a size drawn once";
            clock.advanceBy(motionSeconds);
            runClockOut();
            ASSERT_FALSE(scene.group->drawingAnimation(CALayerProperty::Transform));
            EXPECT_EQ(differingPixels(*scene.draw(*compositor), *atRest), 0);

            std::vector<Ref<CGImage>> heldAfterMotion;
            for (const CGAffineTransform& transform : passed)
                heldAfterMotion.push_back(Scene(kind, transform).draw(*compositor));
            compositor.emplace();
            for (std::size_t i = 0; i < passed.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "held still at the scale of frame " << i + 1);
                EXPECT_EQ(differingPixels(*heldAfterMotion[i], *Scene(kind, passed[i]).draw(*compositor)), 0);
            }
        }
    }
}

TEST(RenderScaling, AFrameInMotionIsCloseToTheLayerDrawnAtRestAtThatScale)
{
    std::optional<quartz::Compositor> compositor;
    // The frame in motion against the same scale held still and drawn with empty caches:
    // - Shapes and symbols are made exactly for the frame: the same pixels.
    // - A shadow's mask is made for a scale at most half a pixel off along the shape's longer
    //   side and put on whole pixels, so its edges stand up to three quarters of a pixel from
    //   where they belong. A blurred edge of standard deviation s pixels rises at most
    //   255 * opacity / (s * sqrt(2 pi)) levels a pixel; three quarters of that, and two levels
    //   for the blur's own rounding, bound every channel.
    // - An image is drawn bilinearly from a copy at most a step larger, where it lands, and at
    //   rest from a copy of its exact size on whole pixels, half a pixel off at most: on the
    //   smooth test picture three levels at most, away from its edge. The one-pixel ring at
    //   the edge is left out, since there the picture at rest leaves out (or adds) the sliver
    //   between the whole pixels and the true edge that the one in motion covers.
    CAClock& clock = CAClock::shared();
    for (const Case& kind : cases) {
        for (double t : { 0.3, 0.55, 0.8 }) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << t << " s into the motion");
            compositor.emplace();
            Scene scene(kind, CGAffineTransformIdentity);
            scene.startMotion();
            // A frame before, so that the one compared draws from what the caches hold.
            clock.advanceBy(t - 0.05);
            scene.draw(*compositor);
            clock.advanceBy(0.05);
            Ref<CGImage> inMotion = scene.draw(*compositor);
            CGAffineTransform drawn = scene.group->presentation().transform;
            double scale = drawn.a;
            ASSERT_NEAR(scale, startScale + (1 - startScale) * t, 1e-6);
            runClockOut();

            compositor.emplace();
            Scene still(kind, drawn);
            Ref<CGImage> atRest = still.draw(*compositor);

            int tolerance = 0;
            if (kind.sigma > 0) {
                double sigma = kind.sigma * drawingScale * scale;
                tolerance = static_cast<int>(std::ceil(0.75 * 255 * kind.shadowOpacity / (sigma * std::sqrt(2 * M_PI)))) + 2;
            } else if (kind.image) {
                tolerance = 3;
            }
            int worst = 0, compared = 0;
            for (int y = 1; y + 1 < atRest->pixelHeight(); ++y) {
                for (int x = 1; x + 1 < atRest->pixelWidth(); ++x) {
                    if (kind.image) {
                        bool inside = true;
                        for (int dy = -1; dy <= 1; ++dy) {
                            for (int dx = -1; dx <= 1; ++dx)
                                inside = inside && pixel(*atRest, x + dx, y + dy).a == 255 && pixel(*inMotion, x + dx, y + dy).a == 255;
                        }
                        if (!inside)
                            continue;
                    }
                    ++compared;
                    worst = std::max(worst, channelDifference(pixel(*inMotion, x, y), pixel(*atRest, x, y)));
                }
            }
            EXPECT_GT(compared, 1000);
            EXPECT_LE(worst, tolerance);
        }
    }
}

TEST(RenderScaling, ALayerMovedAtTheScaleItRestsAtIsDrawnExactly)
{
    std::optional<quartz::Compositor> compositor;
    // An animation of the transform that moves the group (by fractions of a pixel) but keeps
    // its scale, whole or not, is no scaling: every frame is the picture of the layer held
    // still where the frame puts it.
    CAClock& clock = CAClock::shared();
    for (const Case& kind : cases) {
        for (double restScale : { 1.0, 0.8 }) {
            SCOPED_TRACE(testing::Message() << kind.name << ", at scale " << restScale);
            compositor.emplace();
            Scene scene(kind, CGAffineTransformMakeScale(restScale, restScale));
            CGAffineTransform start = CGAffineTransformTranslate(scene.group->affineTransform(), 7.3, -2.1);
            Ref<CABasicAnimation> motion = make<CABasicAnimation>(
                CALayerProperty::Transform, start, scene.group->affineTransform(), motionSeconds, 0.0, CAMediaTimingFunction::linear());
            ASSERT_TRUE(scene.group->addAnimation(motion));
            clock.advanceBy(0.37);
            Ref<CGImage> inMotion = scene.draw(*compositor);
            CGAffineTransform drawn = scene.group->presentation().transform;
            ASSERT_NE(drawn.tx, 0);
            runClockOut();

            compositor.emplace();
            EXPECT_EQ(differingPixels(*inMotion, *Scene(kind, drawn).draw(*compositor)), 0);
        }
    }
}

TEST(RenderScaling, AShadowInMotionSharesTheMaskOfItsWholePixelSize)
{
    std::optional<quartz::Compositor> compositor;
    // The 40-point square's shadow at scale 3: its side is 120 pixels times the group's scale.
    // Two frames whose sides round to the same whole pixel draw from one mask; held still at
    // those two scales, the layer needs one mask each, as every size keeps its own at rest.
    const Case& kind = caseNamed("shadow of a rounded layer");
    CAClock& clock = CAClock::shared();
    auto timeOfSide = [](double side) { return (side / 120 - startScale) / (1 - startScale) * motionSeconds; };

    compositor.emplace();
    Scene scene(kind, CGAffineTransformIdentity);
    scene.startMotion();
    std::size_t made = compositor->statistics().shadowMasksMade;
    clock.advanceBy(timeOfSide(80.1));
    scene.draw(*compositor);
    clock.advanceBy(timeOfSide(80.35) - timeOfSide(80.1));
    scene.draw(*compositor);
    EXPECT_EQ(compositor->statistics().shadowMasksMade, made + 1);
    clock.advanceBy(timeOfSide(81.2) - timeOfSide(80.35));
    scene.draw(*compositor);
    EXPECT_EQ(compositor->statistics().shadowMasksMade, made + 2) << "the next whole pixel has a mask of its own";
    runClockOut();

    compositor.emplace();
    made = compositor->statistics().shadowMasksMade;
    Scene(kind, CGAffineTransformMakeScale(80.1 / 120, 80.1 / 120)).draw(*compositor);
    Scene(kind, CGAffineTransformMakeScale(80.35 / 120, 80.35 / 120)).draw(*compositor);
    EXPECT_EQ(compositor->statistics().shadowMasksMade, made + 2);
}

TEST(RenderScaling, AnImageInMotionKeepsACopyAStepApartAtMost)
{
    std::optional<quartz::Compositor> compositor;
    // Thirty frames from 0.35 to full size: at rest each of their sizes would keep a copy of its
    // own. In motion the image is drawn from copies whose sides are the image's own times
    // powers of 2 to the -1/4, as many as there are such steps between the two sizes (seven),
    // and at the end, at rest, from one of its exact size.
    const Case& kind = caseNamed("rounded image view showing a resampled image");
    CAClock& clock = CAClock::shared();
    compositor.emplace();
    Scene scene(kind, CGAffineTransformIdentity);
    scene.startMotion();
    std::size_t made = compositor->statistics().scaledCopiesMade;
    for (int frame = 1; frame <= 30; ++frame) {
        clock.advanceBy(motionSeconds / 31);
        scene.draw(*compositor);
    }
    std::size_t steps = static_cast<std::size_t>(std::ceil(std::log(200 / (180 * startScale)) / std::log(std::pow(2.0, 0.25))));
    EXPECT_EQ(steps, 7u);
    EXPECT_LE(compositor->statistics().scaledCopiesMade, made + steps);
    EXPECT_GE(compositor->statistics().scaledCopiesMade, made + 2) << "the smaller sizes are drawn from copies";
    runClockOut();
    made = compositor->statistics().scaledCopiesMade;
    scene.draw(*compositor);
    EXPECT_EQ(compositor->statistics().scaledCopiesMade, made + 1) << "at rest, the copy of its size";
}

}
