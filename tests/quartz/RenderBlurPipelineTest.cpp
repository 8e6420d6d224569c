// The blur pipeline's steps on plain pixel buffers, against values worked out here: block
// averages, box widths whose variances add up to the blur's, the bilinear stretch (in the
// vector code on every path: whole intervals, cut windows, mixing) and the clip's coverage.

#include "Render/Blur.h"
#include "Render/DeviceClip.h"
#include "Render/Upsample.h"
#include "VectorCodeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace quartz::render;

struct Buffer {
    int width, height;
    std::vector<std::uint32_t> pixels;
    bool opaque;

    Buffer(int w, int h, bool isOpaque = false, std::uint32_t fill = 0)
        : width(w)
        , height(h)
        , pixels(static_cast<std::size_t>(w) * h, fill)
        , opaque(isOpaque)
    {
    }
    PixelView view() { return { reinterpret_cast<unsigned char*>(pixels.data()), width * 4, width, height, opaque }; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

int channel(std::uint32_t pixel, int c) { return static_cast<int>((pixel >> (24 - 8 * c)) & 0xff); }

std::uint32_t pack(int a, int r, int g, int b)
{
    return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8
        | static_cast<std::uint32_t>(b);
}

// A premultiplied pixel of random colour.
std::uint32_t randomPixel(std::mt19937& random)
{
    int a = static_cast<int>(random() % 256);
    return pack(a, static_cast<int>(random() % (a + 1)), static_cast<int>(random() % (a + 1)), static_cast<int>(random() % (a + 1)));
}

TEST(BlurPipeline, DownsamplingAveragesBlocksAndTheCutBlocksAtTheEdges)
{
    // 6 by 5 pixels in blocks of 4: a whole block of 4 by 4, and blocks cut to 2 columns or 1
    // row. Reds count up from 0 by position; the averages are worked out here.
    Buffer source(6, 5, true);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x)
            source.at(x, y) = pack(255, 10 * x + 40 * y, 0, 0);
    }
    LowResImage small = downsample(source.view(), { 0, 0, 6, 5 }, 4);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 2);
    EXPECT_TRUE(small.opaque);
    // Top-left: x 0..3, y 0..3: mean of 10x + 40y = 15 + 60.
    EXPECT_EQ(channel(small.row(0)[0], 1), 75);
    // Top-right: x 4, 5, y 0..3: 45 + 60.
    EXPECT_EQ(channel(small.row(0)[1], 1), 105);
    // Bottom-left: x 0..3, y 4: 15 + 160.
    EXPECT_EQ(channel(small.row(1)[0], 1), 175);
    EXPECT_EQ(channel(small.row(1)[1], 1), 205);
    EXPECT_EQ(channel(small.row(1)[1], 0), 255) << "opaque sources give opaque samples";
}

TEST(BlurPipeline, BoxWidthsAddUpToTheGaussiansVariance)
{
    for (double sigma : { 0.8, 1.5, 2.77, 5.6, 11.0, 30.0 }) {
        SCOPED_TRACE(sigma);
        std::vector<int> widths = boxWidthsForGaussian(sigma, 3);
        ASSERT_EQ(widths.size(), 3u);
        double variance = 0;
        for (int w : widths) {
            EXPECT_EQ(w % 2, 1) << "odd widths centre on the pixel";
            variance += (w * w - 1) / 12.0;
        }
        EXPECT_LE(std::abs(widths.front() - widths.back()), 2);
        // Odd widths move the variance in steps; it stays within one step of sigma^2.
        double step = (std::pow(widths.back() + 2, 2) - std::pow(widths.back(), 2)) / 12.0;
        EXPECT_NEAR(variance, sigma * sigma, step);
    }
}

TEST(BlurPipeline, ResamplingCountsTowardsTheBlur)
{
    // Block averaging and the stretch blur by (f^2 - 1) / 12 + f^2 / 6 of variance between
    // them; the box blurs make up the rest.
    EXPECT_NEAR(lowResolutionSigma(90, 16), std::sqrt((8100 - 255.0 / 12 - 256.0 / 6) / 256), 1e-9);
    EXPECT_EQ(lowResolutionSigma(2, 16), 0) << "resampling alone blurs more than that";
    for (double sigma : { 1.0, 10.0, 30.0, 60.0, 90.0, 200.0 }) {
        int factor = blurDownsampleFactor(sigma);
        EXPECT_GE(factor, 4) << sigma;
        EXPECT_LE(factor, 16) << sigma;
        if (factor > 4) {
            EXPECT_GE(sigma / factor, 2.5) << "the blur spans a few small pixels at " << sigma;
        }
    }
}

TEST(BlurPipeline, BoxBlurKeepsFlatColoursAndSpreadsAPoint)
{
    LowResImage flat { 9, 7, 4, 0, 0, true, std::vector<std::uint32_t>(63, pack(255, 10, 200, 30)) };
    boxBlur(flat, 2);
    for (std::uint32_t p : flat.pixels)
        ASSERT_EQ(p, pack(255, 10, 200, 30));

    // A single bright point: the blur keeps its total and spreads it symmetrically.
    LowResImage point { 31, 31, 4, 0, 0, false, std::vector<std::uint32_t>(31 * 31, 0) };
    point.row(15)[15] = pack(255, 255, 255, 255);
    boxBlur(point, 2);
    double total = 0;
    for (std::uint32_t p : point.pixels)
        total += channel(p, 0);
    EXPECT_NEAR(total, 255, 31 * 31 * 0.5) << "rounding aside, nothing is lost";
    EXPECT_NEAR(channel(point.row(15)[13], 0), channel(point.row(15)[17], 0), 1) << "as much to the left as to the right";
    EXPECT_NEAR(channel(point.row(13)[15], 0), channel(point.row(15)[13], 0), 1) << "as much up as across";
    EXPECT_GT(channel(point.row(15)[15], 0), channel(point.row(15)[17], 0));
}

// The bilinear stretch worked out in doubles: sample i's centre lies at origin + (i + 0.5) f.
double expectedChannel(const LowResImage& small, double x, double y, int c)
{
    auto sampleAt = [&](int i, int j) {
        i = std::clamp(i, 0, small.width - 1);
        j = std::clamp(j, 0, small.height - 1);
        return static_cast<double>(channel(small.row(j)[i], c));
    };
    double u = (x + 0.5 - small.originX) / small.factor - 0.5;
    double v = (y + 0.5 - small.originY) / small.factor - 0.5;
    int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    double fu = u - i, fv = v - j;
    double top = sampleAt(i, j) * (1 - fu) + sampleAt(i + 1, j) * fu;
    double bottom = sampleAt(i, j + 1) * (1 - fu) + sampleAt(i + 1, j + 1) * fu;
    return top * (1 - fv) + bottom * fv;
}

// The stretch runs in code for wide vector units where the processor has them, and in portable
// code elsewhere; both are checked here.
class BlurStretch : public rendertest::BothVectorCodes { };

INSTANTIATE_TEST_SUITE_P(VectorCode, BlurStretch, rendertest::vectorCodes(), rendertest::vectorCodeName);

TEST_P(BlurStretch, IsBilinearForEveryFactorAndWindow)
{
    std::mt19937 random(7);
    for (int factor : { 4, 8, 16, 32, 6 }) {
        // Windows aligned with the samples' intervals and cut through them, at both ends.
        for (IntRect region : { IntRect { 3, 5, 9 * factor, 4 * factor }, IntRect { 3 + factor / 2 + 1, 6, 5 * factor + 3, 2 * factor + 1 },
                 IntRect { 5, 7, 3, 3 } }) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << ", window " << region.x << "," << region.y << " " << region.width
                                            << "x" << region.height);
            LowResImage small { 9, 4, factor, 3, 5, false, {} };
            for (int i = 0; i < 36; ++i)
                small.pixels.push_back(randomPixel(random));
            Buffer dest(3 + 9 * factor + 4, 5 + 4 * factor + 4, false, 0x12345678);
            upsampleInto(small, dest.view(), region, UpsampleMode::Replace);
            for (int y = 0; y < dest.height; ++y) {
                for (int x = 0; x < dest.width; ++x) {
                    bool inside = x >= region.x && x < region.maxX() && y >= region.y && y < region.maxY();
                    if (!inside) {
                        ASSERT_EQ(dest.at(x, y), 0x12345678u) << "outside the window, pixel " << x << "," << y;
                        continue;
                    }
                    for (int c = 0; c < 4; ++c)
                        ASSERT_NEAR(channel(dest.at(x, y), c), expectedChannel(small, x, y, c), 2.5)
                            << "pixel " << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

TEST_P(BlurStretch, MixesAnOpaqueBlurInByAlphaAndCoverage)
{
    // An opaque grey blur (128) over white (255) at alpha 0.5 gives about 191.5; under a
    // rounded clip, the corner outside the curve keeps its white.
    for (int factor : { 4, 16 }) {
        SCOPED_TRACE(factor);
        LowResImage small { 64 / factor, 64 / factor, factor, 0, 0, true, {} };
        small.pixels.assign(static_cast<std::size_t>(small.width) * small.height, pack(255, 128, 128, 128));
        Buffer dest(64, 64, true, pack(255, 255, 255, 255));
        DeviceClip clip({ 0, 0, 64, 64 });
        clip.intersect({ 0, 0, 64, 64, 20 });
        upsampleInto(small, dest.view(), { 0, 0, 64, 64 }, UpsampleMode::Over, &clip, 0.5);
        EXPECT_NEAR(channel(dest.at(32, 32), 1), 191.5, 1.5);
        EXPECT_NEAR(channel(dest.at(32, 0), 1), 191.5, 1.5) << "the straight edge is whole";
        EXPECT_EQ(dest.at(0, 0), pack(255, 255, 255, 255)) << "outside the corner's curve";
        EXPECT_EQ(dest.at(63, 63), pack(255, 255, 255, 255));
    }
}

// A blur stretched once and kept is composited again at another alpha: every pixel must be the
// one that stretching and compositing in one go writes, opaque or not, under a rounded clip and
// in windows cut through the samples' intervals.
TEST_P(BlurStretch, AKeptStretchCompositesAsTheStretchItselfDoes)
{
    std::mt19937 random(11);
    for (bool opaque : { true, false }) {
        for (int factor : { 4, 8, 16, 6 }) {
            for (double alpha : { 1.0, 0.73, 0.2 }) {
                SCOPED_TRACE(testing::Message() << (opaque ? "opaque" : "translucent") << ", factor " << factor << ", alpha " << alpha);
                LowResImage small { 9, 5, factor, 2, 3, opaque, {} };
                for (int i = 0; i < 45; ++i)
                    small.pixels.push_back(randomPixel(random) | (opaque ? 0xff000000u : 0));
                int width = 2 + 9 * factor + 3, height = 3 + 5 * factor + 3;
                IntRect region { 3, 4, 9 * factor - 2, 5 * factor - 3 };
                Buffer stretched(region.width, region.height, opaque);
                LowResImage placed = small;
                placed.originX -= region.x;
                placed.originY -= region.y;
                upsampleInto(placed, stretched.view(), stretched.view().bounds(), UpsampleMode::Replace);

                Buffer behind(width, height, true);
                for (std::uint32_t& pixel : behind.pixels)
                    pixel = randomPixel(random) | 0xff000000u;
                for (IntRect window : { region, IntRect { region.x + factor / 2 + 1, region.y + 2, 3 * factor + 1, 2 * factor + 3 } }) {
                    DeviceClip clip(window);
                    clip.intersect({ 3.5, 4.25, 3.0 + 7 * factor, 4.0 + 4 * factor, 2.5 * factor });
                    Buffer once = behind, again = behind;
                    upsampleInto(small, once.view(), window, UpsampleMode::Over, &clip, alpha);
                    compositeStretched(stretched.view(), region, opaque, again.view(), window, &clip, alpha);
                    ASSERT_EQ(once.pixels, again.pixels) << "window at " << window.x << "," << window.y;
                    EXPECT_NE(once.pixels, behind.pixels) << "something was drawn";
                }
            }
        }
    }
}

TEST(BlurPipeline, TranslucentBlurIsCompositedSourceOver)
{
    // Premultiplied half-transparent red (128, 128, 0, 0) over opaque blue: (255, 128, 0, 127).
    LowResImage small { 2, 2, 4, 0, 0, false, std::vector<std::uint32_t>(4, pack(128, 128, 0, 0)) };
    Buffer dest(8, 8, false, pack(255, 0, 0, 255));
    upsampleInto(small, dest.view(), { 0, 0, 8, 8 }, UpsampleMode::Over);
    std::uint32_t p = dest.at(3, 3);
    EXPECT_EQ(channel(p, 0), 255);
    EXPECT_NEAR(channel(p, 1), 128, 1);
    EXPECT_EQ(channel(p, 2), 0);
    EXPECT_NEAR(channel(p, 3), 127, 1);
}

TEST(BlurPipeline, ClipCoverageFollowsTheRoundedOutline)
{
    DeviceClip clip({ 0, 0, 100, 100 });
    clip.intersect({ 10.5, 10, 90, 60, 12 });
    EXPECT_EQ(clip.coverageAt(50, 40), 255u);
    EXPECT_EQ(clip.coverageAt(5, 40), 0u);
    EXPECT_NEAR(clip.coverageAt(10, 40), 128, 2) << "half of the pixel lies right of 10.5";
    EXPECT_EQ(clip.coverageAt(11, 11), 0u) << "outside the corner's curve";
    EXPECT_EQ(clip.coverageAt(25, 25), 255u);
    // Rows give their spans: nothing outside [start, end), a constant middle, and edges whose
    // pixels coverageAt answers.
    for (int y : { 9, 10, 15, 40, 69, 70 }) {
        SCOPED_TRACE(y);
        DeviceClip::RowSpans spans = clip.row(y, 0, 100);
        for (int x = 0; x < 100; ++x) {
            std::uint32_t coverage = clip.coverageAt(x, y);
            if (x < spans.start || x >= spans.end) {
                EXPECT_EQ(coverage, 0u) << x;
            } else if (x >= spans.fullStart && x < spans.fullEnd) {
                EXPECT_NEAR(coverage, spans.middle, 1) << x;
            }
        }
    }
    DeviceClip twice({ 0, 0, 100, 100 });
    twice.intersect({ 0, 0, 60, 100, 0 });
    twice.intersect({ 40, 0, 100, 100, 0 });
    EXPECT_EQ(twice.bounds().x, 40);
    EXPECT_EQ(twice.bounds().width, 20);
    EXPECT_EQ(twice.coverageAt(30, 50), 0u);
    EXPECT_EQ(twice.coverageAt(50, 50), 255u);
}

}
