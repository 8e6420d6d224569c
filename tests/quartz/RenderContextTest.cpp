// Drawing contexts on images, and images written as PNG files.

#include "ImageSurface.h"
#include "RenderTestSupport.h"

#include <support/TemporaryFolder.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using namespace rendertest;

// Translating and then scaling gives x' = 10 + 0.5x, because the newest transform is applied to
// the user point first, so the shift of 10 is not halved. User x 0 to 4 becomes points 10 to 12,
// and the scale of 3 turns those into pixels 30 to 36, the end excluded.
TEST(RenderContext, MapsUserPointsThroughTheCTMOntoPixels)
{
    Ref<CGImage> image = CGImage::create({ 20, 10 }, 3);
    Ref<CGContext> context = CGContext::create(image.get());
    EXPECT_EQ(context->size(), CGSizeMake(20, 10));
    EXPECT_EQ(context->scale(), 3);
    EXPECT_TRUE(CGAffineTransformIsIdentity(context->CTM())) << "points of the image, whatever its scale";
    context->translateCTM(10, 0);
    context->scaleCTM(0.5, 1);
    EXPECT_EQ(context->CTM(), CGAffineTransformMake(0.5, 0, 0, 1, 10, 0));
    // (0, 0, 4, 10) lands on points 10...12 across: pixels 30...35.
    context->fillRect({ { 0, 0 }, { 4, 10 } }, rgb(1, 0, 0).get());
    // The loop looks two pixels past each end of the span. The edges fall exactly on pixel
    // boundaries, so alpha is either 255 or 0 with no blended pixel between.
    for (int x = 28; x < 38; ++x)
        EXPECT_EQ(pixel(*image, x, 15).a, x >= 30 && x < 36 ? 255 : 0) << "pixel " << x;
}

TEST(RenderContext, RefusesTransformsThatCannotBeUndone)
{
    Ref<CGImage> image = CGImage::create({ 10, 10 }, 1);
    Ref<CGContext> context = CGContext::create(image.get());
    context->translateCTM(2, 3);
    CGAffineTransform before = context->CTM();
    // A zero x scale flattens the plane onto a line, which has no inverse. The refusal is reported
    // as false, and the comparison below checks that the old transform survives it.
    EXPECT_FALSE(context->concatCTM(CGAffineTransformMakeScale(0, 1)));
    EXPECT_FALSE(context->concatCTM(CGAffineTransformMake(NAN, 0, 0, 1, 0, 0)));
    EXPECT_EQ(context->CTM(), before);
    // Scales that can each be undone are refused once their product no longer can.
    context->saveGState();
    // Each accepted call adds one. After n scales the determinant is 1e-10 to the power n, so 40
    // would give 1e-400, which underflows to zero in a double even though the factor itself,
    // 1e-200, is still representable. The refusals therefore have to begin somewhere before the
    // fortieth call.
    int taken = 0;
    for (int i = 0; i < 40; ++i)
        taken += context->concatCTM(CGAffineTransformMakeScale(1e-5, 1e-5));
    EXPECT_GT(taken, 20);
    EXPECT_LT(taken, 40);
    // A refused product must not be stored, so the factor stays at its last accepted, nonzero
    // value.
    EXPECT_GT(context->CTM().a, 0);
    // Brings back the shift by (2, 3), which the last check needs: the unit square at the origin
    // lands on pixel (2, 3).
    context->restoreGState();
    // An image drawn into a rectangle too small to map is not drawn.
    context->drawImage({ { 0, 0 }, { 1e-170, 1e-170 } }, image.get());
    // The context still draws afterwards.
    context->fillRect({ { 0, 0 }, { 1, 1 } }, rgb(0, 0, 1).get());
    EXPECT_EQ(pixel(*image, 2, 3).b, 255);
}

TEST(RenderContext, SavesAndRestoresTransformAndClip)
{
    Ref<CGImage> image = CGImage::create({ 10, 10 }, 1);
    Ref<CGContext> context = CGContext::create(image.get());
    context->saveGState();
    context->translateCTM(5, 0);
    // The clip is given in user space, so after the shift it covers pixels 5 and 6 across and rows
    // 0 and 1. The fill below would reach pixel 8 as well, and only the clip keeps it out.
    context->clipToRect({ { 0, 0 }, { 2, 2 } });
    context->fillRect({ { 0, 0 }, { 10, 10 } }, rgb(1, 0, 0).get());
    context->restoreGState();
    context->restoreGState(); // one too many: nothing happens
    EXPECT_TRUE(CGAffineTransformIsIdentity(context->CTM()));
    EXPECT_EQ(pixel(*image, 6, 1).r, 255) << "inside the clip";
    EXPECT_EQ(pixel(*image, 8, 1).a, 0) << "outside the clip";
    context->fillRect({ { 0, 9 }, { 10, 1 } }, rgb(1, 0, 0).get());
    EXPECT_EQ(pixel(*image, 9, 9).r, 255) << "the clip is gone after the restore";
    context->clearRect({ { 0, 0 }, { 10, 10 } });
    // The whole packed pixel is compared, so the colour channels must be cleared along with the
    // alpha.
    EXPECT_EQ(image->pixelAt(6, 1), 0u);
}

TEST(RenderContext, MakeImageKeepsThePixelsOfTheMoment)
{
    for (bool opaque : { false, true }) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        Ref<CGImage> image = CGImage::create({ 4, 4 }, 2, opaque);
        Ref<CGContext> context = CGContext::create(image.get());
        context->fillRect({ { 0, 0 }, { 2, 4 } }, rgb(0, 1, 0).get());
        Ref<CGImage> copy = CGBitmapContextCreateImage(context.get());
        context->fillRect({ { 0, 0 }, { 4, 4 } }, rgb(1, 0, 0).get());
        // Stops the test here on a null picture, since the lines below dereference it.
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->isOpaque(), opaque) << "an opaque context gives opaque images";
        EXPECT_EQ(copy->size(), CGSizeMake(4, 4));
        EXPECT_EQ(copy->scale(), 2);
        EXPECT_EQ(pixel(*copy, 1, 1).g, 255) << "as it was when the copy was made";
        // Pixel 6 lies in the right half, which was still unpainted when the copy was made: opaque
        // images report full alpha there, others none.
        EXPECT_EQ(pixel(*copy, 6, 1).a, opaque ? 255 : 0);
        EXPECT_EQ(pixel(*image, 1, 1).r, 255) << "the context's own image goes on changing";
    }
    EXPECT_FALSE(CGBitmapContextCreateImage(nullptr));
    EXPECT_FALSE(CGContext::create(nullptr));
}

// The picture shares the context's pixels until the context draws again, whichever way it
// draws: through its own calls, the renderer, or not at all before it closes.
TEST(RenderContext, PictureStaysAsTakenWhateverTheContextDoesNext)
{
    Ref<CALayer> red = layer({ { 0, 0 }, { 4, 4 } }, rgb(1, 0, 0));
    Ref<CGImage> image = CGImage::create({ 4, 4 }, 1);
    Ref<CGContext> context = CGContext::create(image.get());
    context->fillRect({ { 0, 0 }, { 4, 4 } }, rgb(0, 1, 0).get());
    Ref<CGImage> first = CGBitmapContextCreateImage(context.get());
    // Nothing is drawn between the two pictures, so the next drawing has to leave both of them as
    // they were.
    Ref<CGImage> second = CGBitmapContextCreateImage(context.get());
    quartz::renderLayerInContext(red.get(), context.get());
    EXPECT_EQ(pixel(*first, 2, 2).g, 255) << "the renderer drew into the context, not into the picture";
    EXPECT_EQ(pixel(*second, 2, 2).g, 255);
    EXPECT_EQ(pixel(*image, 2, 2).r, 255);

    Ref<CGImage> last = CGBitmapContextCreateImage(context.get());
    // No drawing follows the last picture, so nothing prompts a separation of the pixels; the
    // picture itself has to keep them alive after the context and then the image are released.
    context = nullptr;
    image = nullptr;
    EXPECT_EQ(pixel(*last, 2, 2).r, 255) << "the picture keeps the pixels once the context is gone";
}

// Reads a PNG file back with cairo, for comparing.
struct ReadBack {
    // Owned by this object and destroyed with it. Cairo hands back an error surface rather than
    // null when a file cannot be read, so the status can be asked either way.
    cairo_surface_t* surface;
    explicit ReadBack(const std::string& path)
        : surface(cairo_image_surface_create_from_png(path.c_str()))
    {
    }
    ~ReadBack() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    // Call only after ok() and with a position inside the picture. The result has alpha in the top
    // byte, then red, green and blue, with the colours premultiplied.
    std::uint32_t at(int x, int y) const
    {
        cairo_surface_flush(surface);
        // Rows are stepped by the stride in bytes, which may be more than four times the width.
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        std::uint32_t value;
        std::memcpy(&value, row + x * 4, 4);
        // The top byte of an RGB24 pixel is undefined in cairo, so it is set to 255 to compare
        // equal with the alpha of an opaque image.
        return cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? value | 0xff000000u : value;
    }
};

class RenderPNG : public testing::Test {
public:
    support::TemporaryFolder temporary { "nimbrel-png" };
    // Must stay declared after the temporary folder, because members are initialised in
    // declaration order and this one reads its path.
    std::filesystem::path folder { temporary.path() };

    // Counts the direct entries, subfolders included, without descending into them.
    std::size_t filesInFolder() const
    {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++count;
        return count;
    }
};

TEST_F(RenderPNG, WritesThePixelsAndReadsBackTheSame)
{
    for (bool opaque : { false, true }) {
        SCOPED_TRACE(opaque ? "opaque" : "with alpha");
        Ref<CGImage> image = CGImage::create({ 3, 2 }, 1, opaque);
        Ref<CGContext> context = CGContext::create(image.get());
        context->fillRect({ { 0, 0 }, { 1, 2 } }, rgb(1, 0, 0).get());
        // With alpha, the three columns cover full, half and zero coverage, the last one being
        // left unpainted.
        context->fillRect({ { 1, 0 }, { 1, 2 } }, rgb(0, 0, 1, opaque ? 1 : 0.5).get());
        std::string path = (folder / "picture.png").string();
        std::string error;
        ASSERT_TRUE(quartz::writePNG(*image, path, &error)) << error;
        ReadBack back(path);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(cairo_image_surface_get_format(back.surface), opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32)
            << "an opaque image is written without alpha";
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                Pixel written = pixel(*image, x, y);
                std::uint32_t read = back.at(x, y);
                EXPECT_EQ(static_cast<int>(read >> 24), written.a) << "pixel " << x << "," << y;
                // PNG stores colours unpremultiplied, so a half-transparent pixel is divided by
                // its alpha and multiplied again on reading; rounding may move it by one. Alpha is
                // stored as it is and must match exactly.
                EXPECT_NEAR(static_cast<int>((read >> 16) & 0xff), written.r, 1);
                EXPECT_NEAR(static_cast<int>(read & 0xff), written.b, 1);
            }
        }
    }
    // Both rounds write to the same path, so the second replaces the first and one entry remains.
    EXPECT_EQ(filesInFolder(), 1u) << "the picture alone, no temporary file left";
}

TEST_F(RenderPNG, ReplacesAnOlderFileWhole)
{
    std::string path = (folder / "screen.png").string();
    {
        std::FILE* old = std::fopen(path.c_str(), "w");
        std::fputs("not a picture", old);
        std::fclose(old);
    }
    Ref<CGImage> image = CGImage::create({ 2, 2 }, 1, true);
    ASSERT_TRUE(quartz::writePNG(*image, path));
    // The old text could not be decoded as a PNG, so a successful read shows that its contents
    // were replaced.
    EXPECT_TRUE(ReadBack(path).ok());
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(RenderPNG, FailuresSayWhyAndLeaveNothingBehind)
{
    Ref<CGImage> image = CGImage::create({ 2, 2 }, 1);
    std::string error;
    EXPECT_FALSE(quartz::writePNG(*image, (folder / "missing" / "x.png").string(), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_FALSE(quartz::writePNG(*image, "", &error));
    Ref<CGImage> empty = CGImage::create({ 0, 0 }, 1);
    EXPECT_FALSE(quartz::writePNG(*empty, (folder / "empty.png").string(), &error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
    // A subfolder would be counted too, so zero also shows that the absent folder was not created
    // on the way to failing.
    EXPECT_EQ(filesInFolder(), 0u);
}

}
