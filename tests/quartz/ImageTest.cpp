/*
 * Checks how a CGImage gets its pixel buffer and how that buffer reads back. Sizes are given in
 * points and multiplied by the scale to get pixels, cairo draws straight into the surface behind
 * the image, and pixelAt returns one premultiplied value with alpha in the top byte, then red,
 * green and blue. Sizes and surfaces that cannot be used give a null image.
 */
#include "ImageSurface.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Image, HasPointsTimesScalePixels)
{
    struct Case {
        CGSize points;
        double scale;
        int width, height;
        // What the image reports afterwards. The size in points is kept as asked, not worked back
        // from the pixels: 21 pixels at 2x would make 10.5 points, yet 10.2 is returned. Negative
        // or NaN sides become 0, and a scale of 0 or less becomes 1.
        CGSize keptSize;
        double keptScale;
    } cases[] = {
        { { 60, 60 }, 3, 180, 180, { 60, 60 }, 3 },
        { { 57.5, 57.5 }, 2, 115, 115, { 57.5, 57.5 }, 2 },
        // Fractional pixels round up: 10.2 points at 2x need 21 pixels.
        { { 10.2, 0.1 }, 2, 21, 1, { 10.2, 0.1 }, 2 },
        // 0.1 * 3 is 0.30000000000000004 in doubles, still one pixel.
        { { 0.1, 1 }, 3, 1, 3, { 0.1, 1 }, 3 },
        { { 0, 5 }, 1, 0, 5, { 0, 5 }, 1 },
        { { -4, NAN }, 1, 0, 0, { 0, 0 }, 1 },
        { { 8, 8 }, 0, 8, 8, { 8, 8 }, 1 },
        { { 8, 8 }, -2, 8, 8, { 8, 8 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.width << "x" << c.points.height << " @" << c.scale);
        Ref<CGImage> image = CGImage::create(c.points, c.scale);
        // A side of zero still gives an image object, with no pixels along that side.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), c.width);
        EXPECT_EQ(image->pixelHeight(), c.height);
        EXPECT_EQ(image->size(), c.keptSize);
        EXPECT_EQ(image->scale(), c.keptScale);
    }
}

TEST(Image, StartsTransparentOrOpaqueBlack)
{
    Ref<CGImage> clear = CGImage::create({ 2, 2 }, 1);
    Ref<CGImage> opaque = CGImage::create({ 2, 2 }, 1, true);
    EXPECT_FALSE(clear->isOpaque());
    EXPECT_TRUE(opaque->isOpaque());
    EXPECT_EQ(clear->pixelAt(1, 1), 0x00000000u);
    EXPECT_EQ(opaque->pixelAt(1, 1), 0xff000000u) << "the unused alpha byte of an opaque image reads as opaque";
    EXPECT_EQ(clear->pixelAt(2, 0), 0u) << "outside the image";
    EXPECT_EQ(clear->pixelAt(-1, 0), 0u);
    // Two pixels of four bytes each; a row may be longer because of padding, so only the lower
    // bound is checked.
    EXPECT_GE(clear->bytesPerRow(), 8);
}

TEST(Image, ShowsWhatIsDrawnIntoItsSurfacePremultiplied)
{
    Ref<CGImage> image = CGImage::create({ 4, 4 }, 2);
    cairo_t* cr = cairo_create(quartz::surfaceOf(*image));
    // Half-transparent red over the left half of the 8-pixel-wide buffer.
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    // Measured in buffer pixels, not points: x from 0 up to 4 of 8, which leaves pixel 4 as the
    // first one untouched.
    cairo_rectangle(cr, 0, 0, 4, 8);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::uint32_t halfRed = image->pixelAt(0, 0);
    // Half of 255 is 127.5, stored as 0x80.
    EXPECT_EQ(halfRed >> 24, 0x80u);
    EXPECT_EQ((halfRed >> 16) & 0xff, 0x80u) << "premultiplied: red scaled by the alpha";
    EXPECT_EQ(halfRed & 0xffff, 0u);
    EXPECT_EQ(image->pixelAt(4, 0), 0u);
}

TEST(Image, RefusesBuffersTooLargeToMake)
{
    EXPECT_FALSE(CGImage::create({ 40000, 10 }, 1));
    // 3e300 is a finite double but fits no int, so the size has to be judged before it is
    // converted.
    EXPECT_FALSE(CGImage::create({ 1e300, 1e300 }, 3));
}

TEST(Image, AdoptsImageSurfaces)
{
    Ref<CGImage> adopted = quartz::adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 30, 15), 3);
    ASSERT_TRUE(adopted);
    EXPECT_EQ(adopted->size(), CGSizeMake(10, 5));
    EXPECT_TRUE(adopted->isOpaque());
    // For a bad size cairo returns a surface object in an error state, not a null pointer, so a
    // null check alone would let it through.
    EXPECT_FALSE(quartz::adoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 5), 1)) << "a surface in an error state";
    EXPECT_FALSE(quartz::adoptSurface(nullptr, 1));
}

}
