// A surface painted at an alpha through a layer's rounded bounds into a group, pixel by pixel
// through the coverage of the bounds: the group must hold the bytes cairo gives painting it
// through the clip, rounded rectangles and circles, cut by the damage or not, and it must really
// be painted pixel by pixel wherever the rest of the clip is a rectangle of whole pixels.

#include "Render/CompositorCaches.h"
#include "Render/LayerPainting.h"
#include "Render/RenderState.h"
#include "Render/RoundedPaint.h"
#include "VectorCodeFixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace {

using namespace quartz::render;

constexpr int frameWidth = 150, frameHeight = 120;

cairo_surface_t* randomSurface(cairo_format_t format, int width, int height, std::mt19937& random)
{
    cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    int stride = cairo_image_surface_get_stride(surface) / 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t a = format == CAIRO_FORMAT_RGB24 ? (random() % 2 ? 255 : 0) : random() % 256;
            std::uint32_t limit = format == CAIRO_FORMAT_RGB24 ? 256 : a + 1;
            pixels[y * stride + x] = a << 24 | (random() % limit) << 16 | (random() % limit) << 8 | (random() % limit);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

struct Case {
    const char* name;
    CGRect bounds;
    double radius;
    cairo_format_t source;
    // The damage drawn (empty: all of the frame) and an ancestor's rounded clip (none when empty).
    IntRect damage;
    CGRect ancestor;
    bool paintsPixelByPixel;
};

// How many rows of the group differ from cairo's, and how many pixels were painted pixel by
// pixel, for the case drawn at the alpha over random pixels.
struct Outcome {
    int differingRows;
    std::size_t direct;
};

Outcome paintBoth(const Case& c, double alpha, std::mt19937& random)
{
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frameWidth, frameHeight);
    cairo_surface_t* source = randomSurface(c.source, frameWidth, frameHeight, random);
    cairo_surface_t* under = randomSurface(CAIRO_FORMAT_ARGB32, frameWidth, frameHeight, random);
    // Paints what lies in the group before (so that the paint is over something) and
    // then the source, by cairo alone or by the painter; hands back the group's surface.
    auto drawGroup = [&](bool painter, std::size_t* direct) {
        cairo_t* cr = cairo_create(frame);
        IntRect damage = c.damage.isEmpty() ? IntRect { 0, 0, frameWidth, frameHeight } : c.damage;
        cairo_rectangle(cr, damage.x, damage.y, damage.width, damage.height);
        cairo_clip(cr);
        cairo_scale(cr, 3, 3);
        CompositorCaches caches(1 << 20);
        caches.bands.start();
        RenderState state(cr, caches);
        state.limitToDamage(damage);
        if (!CGRectIsNull(c.ancestor))
            state.clipToRoundedRect(c.ancestor, 5.5);
        state.clipToDeviceBoundsOf(CGRectMake(1, 1, 45, 36));
        cairo_push_group(cr);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, under, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        if (painter) {
            *direct = paintThroughRoundedBounds(state, c.bounds, c.radius, source, 0, 0, alpha);
        } else {
            cairo_save(cr);
            cairo_new_path(cr);
            addRoundedRectPath(cr, c.bounds, c.radius);
            cairo_clip(cr);
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, source, 0, 0);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        }
        cairo_pattern_t* group = cairo_pop_group(cr);
        cairo_destroy(cr);
        cairo_surface_t* surface = nullptr;
        cairo_pattern_get_surface(group, &surface);
        cairo_surface_reference(surface);
        cairo_pattern_destroy(group);
        cairo_surface_flush(surface);
        return surface;
    };
    std::size_t direct = 0;
    cairo_surface_t* expected = drawGroup(false, nullptr);
    cairo_surface_t* painted = drawGroup(true, &direct);
    EXPECT_EQ(cairo_image_surface_get_width(painted), cairo_image_surface_get_width(expected));
    EXPECT_EQ(cairo_image_surface_get_height(painted), cairo_image_surface_get_height(expected));
    int width = cairo_image_surface_get_width(expected), height = cairo_image_surface_get_height(expected);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        differing
            += std::memcmp(cairo_image_surface_get_data(expected) + y * cairo_image_surface_get_stride(expected),
                   cairo_image_surface_get_data(painted) + y * cairo_image_surface_get_stride(painted), static_cast<std::size_t>(width) * 4)
            != 0;
    }
    cairo_surface_destroy(expected);
    cairo_surface_destroy(painted);
    cairo_surface_destroy(under);
    cairo_surface_destroy(source);
    cairo_surface_destroy(frame);
    return { differing, direct };
}

class RoundedPaint : public rendertest::BothVectorCodes { };

INSTANTIATE_TEST_SUITE_P(VectorCode, RoundedPaint, rendertest::vectorCodes(), rendertest::vectorCodeName);

TEST_P(RoundedPaint, GivesCairosBytesThroughTheRoundedClip)
{
    const Case cases[] = {
        { "an opaque blur", CGRectMake(3.37, 4.11, 38.2, 30.05), 7.3, CAIRO_FORMAT_RGB24, {}, CGRectNull, true },
        { "a source with alpha", CGRectMake(2.5, 3, 40, 31.7), 10, CAIRO_FORMAT_ARGB32, {}, CGRectNull, true },
        { "damage across the shape", CGRectMake(3.37, 4.11, 38.2, 30.05), 7.3, CAIRO_FORMAT_RGB24, { 40, 30, 61, 47 }, CGRectNull, true },
        { "a circle", CGRectMake(3.37, 4.11, 30.4, 30.4), 15.2, CAIRO_FORMAT_RGB24, {}, CGRectNull, true },
        { "a circle cut by the damage", CGRectMake(3.37, 4.11, 30.4, 30.4), 15.2, CAIRO_FORMAT_ARGB32, { 20, 50, 90, 31 }, CGRectNull,
            true },
        // Left to cairo: the clip is more than a rectangle.
        { "an ancestor's rounded clip", CGRectMake(3.37, 4.11, 38.2, 30.05), 7.3, CAIRO_FORMAT_RGB24, {}, CGRectMake(10.2, 2, 30, 40),
            false },
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        for (double alpha : { 0.3, 0.62, 0.9999, 1.0 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", alpha " << alpha);
            Outcome outcome = paintBoth(c, alpha, random);
            EXPECT_EQ(outcome.differingRows, 0) << "rows differing from cairo's";
            EXPECT_EQ(outcome.direct > 0, c.paintsPixelByPixel) << outcome.direct << " pixels painted pixel by pixel";
        }
    }
}

TEST_P(RoundedPaint, RandomShapesGiveCairosBytes)
{
    std::mt19937 random(29);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 40; ++i) {
        double width = 8 + 34 * unit(random), height = i % 2 ? width : 8 + 26 * unit(random);
        double radius = i % 2 ? width / 2 : std::min(width, height) / 2 * unit(random);
        IntRect damage = i % 3 ? IntRect {} : IntRect { static_cast<int>(random() % 60), static_cast<int>(random() % 50), 70, 50 };
        Case c { "random", CGRectMake(1.5 + 2 * unit(random), 1.5 + 2 * unit(random), width, height), radius,
            i % 4 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, damage, CGRectNull, true };
        double alpha = unit(random);
        SCOPED_TRACE(testing::Message() << "shape " << i << ", alpha " << alpha);
        Outcome outcome = paintBoth(c, alpha, random);
        EXPECT_EQ(outcome.differingRows, 0) << "rows differing from cairo's";
    }
}

}
