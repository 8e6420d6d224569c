#include "ImageSurface.h"

#include <quartz/BasicAnimation.h>
#include <quartz/CALayer.h>
#include <quartz/CGColor.h>
#include <quartz/Clock.h>
#include <quartz/Render/CGContext.h>
#include <quartz/Render/LayerRenderer.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// 640 by 640 pixels, 1.6 MB: large enough to be held compressed once idle.
constexpr int side = 640;

// A pattern that differs from pixel to pixel and from image to image, with flat stretches so
// that it compresses, and translucent pixels so that premultiplied values survive too.
std::vector<std::uint32_t> pattern(std::uint32_t seed)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint32_t alpha = (y / 40) % 2 ? 0xffu : 0x80u;
            std::uint32_t value = ((static_cast<std::uint32_t>(x / 8) * 37u + seed * 11u) & 0x7f);
            pixels[static_cast<std::size_t>(y) * side + x]
                = alpha << 24 | value << 16 | (static_cast<std::uint32_t>(y) & 0x7f) << 8 | (seed & 0x7f);
        }
    }
    return pixels;
}

Ref<CGImage> largeImage(std::uint32_t seed) { return CGImage::createWithPixels(side, side, 1, false, pattern(seed).data()); }

// Five more large images made after `image`, used in turn, so that it is the least recent.
std::vector<Ref<CGImage>> pushAside()
{
    std::vector<Ref<CGImage>> newer;
    for (std::uint32_t i = 0; i < 5; ++i)
        newer.push_back(largeImage(100 + i));
    return newer;
}

bool samePixels(const CGImage& image, const std::vector<std::uint32_t>& expected)
{
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (image.pixelAt(x, y) != expected[static_cast<std::size_t>(y) * side + x])
                return false;
        }
    }
    return true;
}

TEST(ImageResidency, IdleLargeImageIsHeldCompressedAndReadsTheSame)
{
    Ref<CGImage> image = largeImage(1);
    std::size_t full = image->residentBytes();
    std::uint64_t version = quartz::imageVersion(*image);
    std::vector<Ref<CGImage>> newer = pushAside();
    quartz::packIdleImages();
    ASSERT_TRUE(image->isCompressed());
    EXPECT_LT(image->residentBytes(), full / 4);
    // The four most recent stay decoded, so that a switch never waits for them.
    for (std::size_t i = newer.size() - 4; i < newer.size(); ++i)
        EXPECT_FALSE(newer[i]->isCompressed()) << "image " << i;

    std::uint64_t decodedBefore = quartz::imageResidencyCounts().decoded;
    newer.back()->pixelAt(0, 0);
    EXPECT_EQ(quartz::imageResidencyCounts().decoded, decodedBefore) << "a decoded image is read as it is";
    EXPECT_TRUE(samePixels(*image, pattern(1)));
    EXPECT_FALSE(image->isCompressed()) << "decoded again on use";
    EXPECT_EQ(quartz::imageResidencyCounts().decoded, decodedBefore + 1) << "once, however many pixels are read";
    EXPECT_EQ(image->residentBytes(), full);
    EXPECT_EQ(quartz::imageVersion(*image), version) << "the pixels did not change, so what was derived from them still holds";
}

// Seeded noise under an alpha of one, as a photograph on an opaque screen is to a compressor.
std::vector<std::uint32_t> photograph(std::uint32_t seed)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * side);
    std::mt19937 random(seed);
    for (std::uint32_t& pixel : pixels)
        pixel = 0xff000000u | (static_cast<std::uint32_t>(random()) & 0xffffffu);
    return pixels;
}

TEST(ImageResidency, CompressedImageDrawsAsBefore)
{
    struct Case {
        const char* name;
        std::vector<std::uint32_t> pixels;
        bool opaque;
    } cases[] = {
        { "translucent bands", pattern(2), false },
        { "photograph", photograph(2), false },
        { "photograph in an opaque image", photograph(3), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CGImage> image = CGImage::createWithPixels(side, side, 1, c.opaque, c.pixels.data());
        Ref<CALayer> layer = CALayer::layer();
        layer->setFrame(CGRectMake(0, 0, side, side));
        layer->setContents(image);
        Ref<CGImage> before = quartz::renderLayerToImage(layer.get(), 1, true);

        std::vector<Ref<CGImage>> newer = pushAside();
        // The picture drawn before is newer still; it has to make way as well.
        for (const Ref<CGImage>& recent : newer)
            recent->pixelAt(0, 0);
        quartz::packIdleImages();
        ASSERT_TRUE(image->isCompressed());
        Ref<CGImage> after = quartz::renderLayerToImage(layer.get(), 1, true);
        ASSERT_TRUE(before && after);
        EXPECT_EQ(std::memcmp(before->pixelData(), after->pixelData(), static_cast<std::size_t>(before->bytesPerRow()) * side), 0);
    }
}

TEST(ImageResidency, PhotographIsHeldInThreeQuartersOfItsPixels)
{
    // Noise does not compress; what an alpha of one everywhere leaves out does.
    std::vector<std::uint32_t> pixels = photograph(4);
    Ref<CGImage> image = CGImage::createWithPixels(side, side, 1, false, pixels.data());
    std::size_t full = image->residentBytes();
    std::vector<Ref<CGImage>> newer = pushAside();
    quartz::packIdleImages();
    ASSERT_TRUE(image->isCompressed());
    EXPECT_LT(image->residentBytes(), full * 76 / 100);
    EXPECT_TRUE(samePixels(*image, pixels));
}

TEST(ImageResidency, ImagesInUseOrSmallStayDecoded)
{
    Ref<CGImage> drawnInto = largeImage(3);
    Ref<CGContext> context = CGContext::create(drawnInto.get());
    // 120 by 120 pixels, below the size of an icon.
    Ref<CGImage> small = CGImage::create(CGSizeMake(40, 40), 3);
    std::vector<Ref<CGImage>> newer = pushAside();
    quartz::packIdleImages();
    EXPECT_FALSE(drawnInto->isCompressed()) << "a context is drawing into it";
    EXPECT_FALSE(small->isCompressed()) << "too small to be worth a decode";

    // Drawing still lands in the image once the context is gone and the image was put away.
    context->fillRect(CGRectMake(0, 0, 1, 1), CGColorCreateSRGB(0, 0, 1, 1).get());
    context = nullptr;
    for (const Ref<CGImage>& recent : newer)
        recent->pixelAt(0, 0);
    quartz::packIdleImages();
    EXPECT_TRUE(drawnInto->isCompressed());
    EXPECT_EQ(drawnInto->pixelAt(0, 0), 0xff0000ffu);
    EXPECT_EQ(drawnInto->pixelAt(side - 1, side - 1), pattern(3).back());
}

// An icon at scale 3, 180 by 180 pixels (127 KiB), of seeded bands with translucent rows.
std::vector<std::uint32_t> iconPixels(std::uint32_t seed)
{
    constexpr int iconSide = 180;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(iconSide) * iconSide);
    for (int y = 0; y < iconSide; ++y) {
        for (int x = 0; x < iconSide; ++x) {
            std::uint32_t alpha = y < 20 ? 0x40u : 0xffu;
            pixels[static_cast<std::size_t>(y) * iconSide + x]
                = alpha << 24 | (seed * 29u & 0x3fu) << 16 | static_cast<std::uint32_t>(x / 12) << 8;
        }
    }
    return pixels;
}

// A record keeps an icon for every application: hundreds of them are packed like snapshots,
// all but the most recent few dozen, and read back unchanged.
TEST(ImageResidency, IconsBeyondTheRecentFewAreHeldCompressed)
{
    Ref<CGImage> oldest = CGImage::createWithPixels(180, 180, 3, false, iconPixels(1).data());
    std::size_t full = oldest->residentBytes();
    std::vector<Ref<CGImage>> newer;
    for (std::uint32_t i = 0; i < 100; ++i)
        newer.push_back(CGImage::createWithPixels(180, 180, 3, false, iconPixels(2 + i).data()));
    // Large pictures are counted apart: one made now does not push the icons out.
    Ref<CGImage> picture = largeImage(5);
    quartz::packIdleImages();
    ASSERT_TRUE(oldest->isCompressed());
    EXPECT_LT(oldest->residentBytes(), full / 4);
    std::size_t decoded = 0;
    for (const Ref<CGImage>& icon : newer)
        decoded += icon->isCompressed() ? 0 : 1;
    EXPECT_GT(decoded, 0u);
    EXPECT_LT(decoded, newer.size()) << "at most a few dozen icons stay decoded";
    EXPECT_FALSE(newer.back()->isCompressed()) << "the most recent stays decoded";
    EXPECT_FALSE(picture->isCompressed());

    std::vector<std::uint32_t> expected = iconPixels(1);
    bool same = true;
    for (int y = 0; y < 180 && same; ++y) {
        for (int x = 0; x < 180 && same; ++x)
            same = oldest->pixelAt(x, y) == expected[static_cast<std::size_t>(y) * 180 + x];
    }
    EXPECT_TRUE(same);
    EXPECT_FALSE(oldest->isCompressed()) << "decoded again on use";
}

// Making a picture never waits for an older one to be compressed: that waits for the clock's
// idle time, after the frames that draw the new one.
TEST(ImageResidency, PackingWaitsForTheClockToBeIdle)
{
    CAClock& clock = CAClock::shared();
    Ref<CGImage> image = largeImage(5);
    Ref<CALayer> animated = CALayer::layer();
    Ref<CABasicAnimation> fade
        = make<CABasicAnimation>(CALayerProperty::Opacity, 0.0, 1.0, 0.5, 0.0, CAMediaTimingFunction::easeInEaseOut());
    ASSERT_TRUE(animated->addAnimation(fade.get()));
    clock.advanceBy(0.1);
    ASSERT_TRUE(clock.hasRunningAnimations());

    std::uint64_t packedBefore = quartz::imageResidencyCounts().packed;
    std::vector<Ref<CGImage>> newer = pushAside();
    EXPECT_FALSE(image->isCompressed()) << "made while an animation runs";
    clock.advanceBy(0.1);
    EXPECT_FALSE(image->isCompressed()) << "the animation still runs";
    EXPECT_EQ(quartz::imageResidencyCounts().packed, packedBefore);

    clock.advanceBy(1);
    EXPECT_FALSE(clock.hasRunningAnimations());
    EXPECT_TRUE(image->isCompressed()) << "packed once the animation ended";
    EXPECT_TRUE(newer.front()->isCompressed());
    EXPECT_EQ(quartz::imageResidencyCounts().packed, packedBefore + 2) << "the two beyond the four most recent";
    for (std::size_t i = 1; i < newer.size(); ++i)
        EXPECT_FALSE(newer[i]->isCompressed()) << "image " << i;
    EXPECT_TRUE(samePixels(*image, pattern(5)));
}

// Should the clock never be idle, pictures made one after another still put the oldest away,
// so that memory stays bounded; those that fell out of the most recent few only lately wait.
TEST(ImageResidency, ImagesMadeWithoutAnIdleMomentStayBounded)
{
    std::vector<Ref<CGImage>> images;
    for (std::uint32_t i = 0; i < 12; ++i)
        images.push_back(largeImage(200 + i));
    std::size_t decoded = 0;
    for (const Ref<CGImage>& image : images)
        decoded += image->isCompressed() ? 0 : 1;
    EXPECT_TRUE(images.front()->isCompressed());
    EXPECT_GT(decoded, 4u) << "a few wait for the idle time";
    EXPECT_LE(decoded, 8u);
    CAClock::shared().advanceBy(0);
    decoded = 0;
    for (const Ref<CGImage>& image : images)
        decoded += image->isCompressed() ? 0 : 1;
    EXPECT_EQ(decoded, 4u) << "the idle time leaves the four most recent";
    EXPECT_TRUE(samePixels(*images.front(), pattern(200)));
}

}
