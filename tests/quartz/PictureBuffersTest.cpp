#include "PictureBuffers.h"

#include "ImageSurface.h"

#include <quartz/CGColor.h>
#include <quartz/Clock.h>
#include <quartz/Render/CGContext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// 640 by 640 pixels, 1.6 MB: large enough for a buffer of its own.
constexpr CGSize largeSize { 640, 640 };

bool allBytesZero(const CGImage& image)
{
    const std::uint8_t* data = image.pixelData();
    std::size_t bytes = static_cast<std::size_t>(image.bytesPerRow()) * static_cast<std::size_t>(image.pixelHeight());
    for (std::size_t i = 0; i < bytes; ++i) {
        if (data[i])
            return false;
    }
    return true;
}

// Whether the spare was cleared on the clock's idle time or is cleared as it is taken, a new
// picture starts blank.
class PictureBuffersBlank : public testing::TestWithParam<bool> { };

TEST_P(PictureBuffersBlank, GivenUpBufferIsTakenAgainAndStartsBlank)
{
    bool idleBetween = GetParam();
    Ref<CGImage> first = CGImage::create(largeSize, 1);
    ASSERT_TRUE(first);
    Ref<CGContext> context = CGContext::create(first.get());
    context->fillRect(CGRectMake(0, 0, largeSize.width, largeSize.height), CGColorCreateSRGB(1, 0, 0, 1).get());
    context = nullptr;
    ASSERT_EQ(first->pixelAt(10, 10), 0xffff0000u);
    std::size_t sparesBefore = quartz::sparePictureBufferCount();
    first = nullptr;
    std::size_t sparesAfter = quartz::sparePictureBufferCount();
    EXPECT_EQ(sparesAfter, std::min<std::size_t>(sparesBefore + 1, 2)) << "the buffer is kept aside";
    if (idleBetween)
        CAClock::shared().advanceBy(0);

    Ref<CGImage> second = CGImage::create(largeSize, 1);
    ASSERT_TRUE(second);
    EXPECT_EQ(quartz::sparePictureBufferCount(), sparesAfter - 1) << "the next picture of that size takes it";
    EXPECT_TRUE(allBytesZero(*second)) << "a new picture is transparent, whatever the buffer held before";
}

INSTANTIATE_TEST_SUITE_P(PictureBuffers, PictureBuffersBlank, testing::Bool(),
    [](const testing::TestParamInfo<bool>& tested) { return tested.param ? "AfterAnIdleMoment" : "AtOnce"; });

TEST(PictureBuffers, KeepsTwoSparesAtMost)
{
    std::vector<Ref<CGImage>> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(CGImage::create(largeSize, 1));
    pictures.clear();
    EXPECT_EQ(quartz::sparePictureBufferCount(), 2u);
}

TEST(PictureBuffers, SmallPicturesAreLeftToCairo)
{
    // An icon's buffer is cairo's own; giving it up keeps nothing aside.
    std::size_t before = quartz::sparePictureBufferCount();
    Ref<CGImage> icon = CGImage::create(CGSizeMake(60, 60), 3);
    ASSERT_TRUE(icon);
    icon = nullptr;
    EXPECT_EQ(quartz::sparePictureBufferCount(), before);
}

TEST(PictureBuffers, PreparedBufferIsMadeOnceAndTakenByTheNextPictureOfItsSize)
{
    // A size no other test uses, so that no spare of it is kept already.
    constexpr CGSize preparedSize { 700, 610 };
    std::vector<Ref<CGImage>> drain;
    while (quartz::sparePictureBufferCount())
        drain.push_back(CGImage::create(largeSize, 1));
    drain.clear();
    while (quartz::sparePictureBufferCount() > 1)
        drain.push_back(CGImage::create(largeSize, 1));

    std::size_t before = quartz::sparePictureBufferCount();
    CGImage::prepareBuffer(preparedSize, 1);
    EXPECT_EQ(quartz::sparePictureBufferCount(), before + 1);
    CGImage::prepareBuffer(preparedSize, 1);
    EXPECT_EQ(quartz::sparePictureBufferCount(), before + 1) << "one of the size is ready already";
    CGImage::prepareBuffer(CGSizeMake(60, 60), 3);
    EXPECT_EQ(quartz::sparePictureBufferCount(), before + 1) << "a small picture needs none";

    Ref<CGImage> opaque = CGImage::create(preparedSize, 1, true);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(quartz::sparePictureBufferCount(), before) << "an opaque picture of the size takes it as well";
    EXPECT_EQ(opaque->pixelAt(0, 0), 0xff000000u);
    EXPECT_TRUE(allBytesZero(*opaque));

    // Given back with a picture in it, the buffer is prepared again by clearing it at once, not
    // at the next idle moment: a surface that keeps what its buffer held finds it blank.
    Ref<CGContext> context = CGContext::create(opaque.get());
    context->fillRect(CGRectMake(0, 0, preparedSize.width, preparedSize.height), CGColorCreateSRGB(0, 0, 1, 1).get());
    context = nullptr;
    opaque = nullptr;
    EXPECT_EQ(quartz::sparePictureBufferCount(), before + 1);
    CGImage::prepareBuffer(preparedSize, 1);
    EXPECT_EQ(quartz::sparePictureBufferCount(), before + 1) << "the buffer given back is the one prepared";
    quartz::SurfaceHandle kept = quartz::createPictureSurface(
        CAIRO_FORMAT_ARGB32, static_cast<int>(preparedSize.width), static_cast<int>(preparedSize.height), false);
    ASSERT_TRUE(kept);
    cairo_surface_flush(kept.get());
    const unsigned char* data = cairo_image_surface_get_data(kept.get());
    std::size_t bytes
        = static_cast<std::size_t>(cairo_image_surface_get_stride(kept.get())) * static_cast<std::size_t>(preparedSize.height);
    EXPECT_EQ(std::count(data, data + bytes, 0), static_cast<std::ptrdiff_t>(bytes)) << "cleared as it was prepared";
}

}
