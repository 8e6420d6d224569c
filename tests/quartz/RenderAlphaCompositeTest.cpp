// A surface painted over another at a constant alpha, pixel by pixel, against cairo painting the
// same surface with cairo_paint_with_alpha: the bytes must be the same for every alpha, both
// pixel formats, rows of every length the vector code cuts, and regions the source covers in
// part. And a group painted at its alpha by the render state, against cairo drawing the same.

#include "Render/AlphaComposite.h"
#include "Render/CompositorCaches.h"
#include "Render/LayerPainting.h"
#include "Render/RenderState.h"
#include "VectorCodeFixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace quartz::render;

struct Surface {
    cairo_surface_t* surface;

    Surface(cairo_format_t format, int width, int height)
        : surface(cairo_image_surface_create(format, width, height))
    {
    }
    ~Surface() { cairo_surface_destroy(surface); }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    PixelView view() const { return PixelView::of(surface); }
    std::uint32_t* row(int y) const { return view().row(y); }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }

    // Premultiplied pixels of random colour, a quarter of them opaque and a quarter clear; in an
    // opaque surface the alpha byte is what cairo leaves there (0xff or 0).
    void fillRandomly(std::mt19937& random)
    {
        bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
        for (int y = 0; y < height(); ++y) {
            std::uint32_t* pixels = row(y);
            for (int x = 0; x < width(); ++x) {
                std::uint32_t a = random() % 256;
                if (random() % 4 == 0)
                    a = 255;
                else if (random() % 3 == 0)
                    a = 0;
                if (opaque) {
                    pixels[x] = (random() & 0xffffff) | (random() % 2 ? 0xff000000u : 0);
                    continue;
                }
                std::uint32_t pixel = a << 24;
                for (int shift = 0; shift < 24; shift += 8)
                    pixel |= (random() % (a + 1)) << shift;
                pixels[x] = pixel;
            }
        }
        cairo_surface_mark_dirty(surface);
    }

    void copyFrom(const Surface& other)
    {
        for (int y = 0; y < height(); ++y)
            std::memcpy(row(y), other.row(y), static_cast<std::size_t>(width()) * 4);
        cairo_surface_mark_dirty(surface);
    }

    // The first pixel that differs from the other surface's, or -1.
    long firstDifference(const Surface& other) const
    {
        for (int y = 0; y < height(); ++y) {
            for (int x = 0; x < width(); ++x) {
                if (row(y)[x] != other.row(y)[x])
                    return static_cast<long>(y) * width() + x;
            }
        }
        return -1;
    }
};

// Two overlapping translucent shapes, so that a group of them differs from each painted alone.
void drawGroupContent(cairo_t* cr)
{
    cairo_set_source_rgba(cr, 0.9, 0.2, 0.1, 0.8);
    cairo_rectangle(cr, 4, 5, 12.5, 10);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.1, 0.3, 0.9, 0.6);
    cairo_arc(cr, 18, 14, 7.3, 0, 6.3);
    cairo_fill(cr);
}

// The transform the groups below are drawn through: three device pixels a point, moved off the
// origin.
void place(cairo_t* cr)
{
    cairo_scale(cr, 3, 3);
    cairo_translate(cr, 1, 2);
}

// What cairo alone draws: that group, clipped to the rounded rectangle, painted at the alpha.
void paintGroupWithCairo(cairo_surface_t* target, const CGRect& clip, double radius, double alpha)
{
    cairo_t* plain = cairo_create(target);
    place(plain);
    cairo_new_path(plain);
    addRoundedRectPath(plain, clip, radius);
    cairo_clip(plain);
    cairo_push_group(plain);
    drawGroupContent(plain);
    cairo_pop_group_to_source(plain);
    cairo_paint_with_alpha(plain, alpha);
    cairo_destroy(plain);
    cairo_surface_flush(target);
}

class AlphaComposite : public rendertest::BothVectorCodes { };

INSTANTIATE_TEST_SUITE_P(VectorCode, AlphaComposite, rendertest::vectorCodes(), rendertest::vectorCodeName);

TEST_P(AlphaComposite, GivesCairosBytesForEveryAlphaFormatAndRegion)
{
    std::mt19937 random(23);
    const double alphas[] = { 0, 0.0039, 0.004, 1 / 255.0, 0.1, 0.25, 0.3, 0.5, 0.7, 0.75, 0.95, 0.996, 0.9999, 1, 1.5 };
    struct Case {
        cairo_format_t dest;
        // Where the source's pixel (0, 0) lies in the destination, and the region painted.
        int originX, originY;
        IntRect region;
    };
    const Case cases[] = {
        { CAIRO_FORMAT_ARGB32, 0, 0, { 0, 0, 61, 9 } },
        { CAIRO_FORMAT_RGB24, 0, 0, { 0, 0, 61, 9 } },
        // Rows cut at every length the eight-pixel loop leaves over, the source placed inside.
        { CAIRO_FORMAT_RGB24, 5, 3, { 6, 4, 17, 5 } },
        { CAIRO_FORMAT_ARGB32, 5, 3, { 13, 5, 9, 3 } },
        // A region reaching past the source on every side.
        { CAIRO_FORMAT_RGB24, 7, 2, { 0, 0, 70, 12 } },
    };
    for (const Case& c : cases) {
        for (double alpha : alphas) {
            SCOPED_TRACE(testing::Message() << "destination format " << c.dest << ", origin " << c.originX << "," << c.originY
                                            << ", region " << c.region.x << "," << c.region.y << " " << c.region.width << "x"
                                            << c.region.height << ", alpha " << alpha);
            Surface source(CAIRO_FORMAT_ARGB32, 53, 8);
            source.fillRandomly(random);
            // Runs of clear pixels, which the wide code passes over eight at a time.
            for (int y : { 2, 5 })
                std::memset(source.row(y) + 9, 0, 24 * 4);
            cairo_surface_mark_dirty(source.surface);
            Surface cairoDrawn(c.dest, 72, 13);
            cairoDrawn.fillRandomly(random);
            Surface painted(c.dest, 72, 13);
            painted.copyFrom(cairoDrawn);
            // The destination as it was, placed one pixel down and right in a surface of its own.
            Surface under(c.dest, 73, 14);
            for (int y = 0; y < 13; ++y)
                std::memcpy(under.row(y + 1) + 1, cairoDrawn.row(y), 72 * 4);
            cairo_surface_mark_dirty(under.surface);

            cairo_t* cr = cairo_create(cairoDrawn.surface);
            cairo_rectangle(cr, c.region.x, c.region.y, c.region.width, c.region.height);
            cairo_clip(cr);
            cairo_set_source_surface(cr, source.surface, c.originX, c.originY);
            cairo_paint_with_alpha(cr, alpha);
            cairo_destroy(cr);
            cairo_surface_flush(cairoDrawn.surface);

            paintOverAtAlpha(source.view(), c.originX, c.originY, painted.view(), c.region, alpha);
            EXPECT_EQ(painted.firstDifference(cairoDrawn), -1);

            // In one pass over the destination as it was, read from that copy, into a
            // destination holding something else: what the source covers of the region is
            // cairo's, and the rest is left as it was.
            IntRect covered = c.region.intersection({ c.originX, c.originY, source.width(), source.height() });
            Surface onto(c.dest, 72, 13);
            onto.fillRandomly(random);
            Surface expected(c.dest, 72, 13);
            expected.copyFrom(onto);
            for (int y = covered.y; y < covered.maxY(); ++y)
                std::memcpy(expected.row(y) + covered.x, cairoDrawn.row(y) + covered.x, static_cast<std::size_t>(covered.width) * 4);
            cairo_surface_mark_dirty(expected.surface);
            paintOverAtAlphaOnto(source.view(), c.originX, c.originY, under.view(), -1, -1, onto.view(), covered, alpha);
            EXPECT_EQ(onto.firstDifference(expected), -1) << "in one pass";
        }
    }
}

// A group drawn by the render state at a device scale and painted at an alpha, through clips
// that cairo lets pixels through whole and through some it does not: the frame must hold what
// cairo alone draws, and the group is painted pixel by pixel exactly where the clip allows.
TEST_P(AlphaComposite, RenderStatePaintsGroupsAsCairoDoes)
{
    struct Case {
        const char* name;
        CGRect clip;
        double radius;
        bool direct;
    };
    const Case cases[] = {
        { "a clip on whole pixels", CGRectMake(2, 3, 30, 20), 0, true },
        { "a clip between pixels", CGRectMake(2.2, 3.1, 30, 20), 0, false },
        { "a rounded clip", CGRectMake(2, 3, 30, 20), 6, false },
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        for (double alpha : { 0.3, 0.7, 1.0 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", alpha " << alpha);
            Surface expected(CAIRO_FORMAT_RGB24, 120, 90);
            expected.fillRandomly(random);
            Surface drawn(CAIRO_FORMAT_RGB24, 120, 90);
            drawn.copyFrom(expected);

            paintGroupWithCairo(expected.surface, c.clip, c.radius, alpha);

            CompositorCaches caches(1 << 20);
            cairo_t* cr = cairo_create(drawn.surface);
            place(cr);
            {
                RenderState state(cr, caches);
                state.clipToRoundedRect(c.clip, c.radius);
                state.beginGroup(alpha);
                drawGroupContent(cr);
                state.endGroup(alpha);
                EXPECT_EQ(state.groupsPaintedDirectly(), c.direct ? 1u : 0u);
            }
            cairo_destroy(cr);
            cairo_surface_flush(drawn.surface);
            EXPECT_EQ(drawn.firstDifference(expected), -1);
        }
    }
}

// A kept group painted at its alpha over kept pixels still waiting to be copied under it (a
// card's group over a backdrop's finished pixels): the frame must hold what copying those pixels
// and then painting the group gives, wherever the copy's rows reach past the group or stop short
// of it, and the group is painted pixel by pixel.
TEST_P(AlphaComposite, AGroupOverAWaitingCopyIsTheCopyThenTheGroup)
{
    // The group is clipped to device pixels (12, 15) to (96, 75).
    const CGRect clip = CGRectMake(3, 3, 28, 20);
    struct Case {
        const char* name;
        IntRect copied;
    } cases[] = {
        { "the copy reaching past the group on the left, short of it on the right", { 4, 20, 70, 40 } },
        { "the copy reaching past it above, below and on the right", { 30, 5, 90, 80 } },
        { "the copy inside the group", { 20, 30, 33, 17 } },
        { "the copy beside the group", { 100, 10, 15, 50 } },
    };
    std::mt19937 random(17);
    for (const Case& c : cases) {
        for (double alpha : { 0.0, 0.35, 0.8 }) {
            SCOPED_TRACE(testing::Message() << c.name << ", alpha " << alpha);
            Surface expected(CAIRO_FORMAT_RGB24, 120, 90);
            expected.fillRandomly(random);
            Surface drawn(CAIRO_FORMAT_RGB24, 120, 90);
            drawn.copyFrom(expected);
            // The kept pixels, whose pixel (0, 0) lies at the device pixel (2, 1).
            Surface kept(CAIRO_FORMAT_RGB24, 118, 89);
            kept.fillRandomly(random);

            cairo_t* copying = cairo_create(expected.surface);
            cairo_set_source_surface(copying, kept.surface, 2, 1);
            cairo_set_operator(copying, CAIRO_OPERATOR_SOURCE);
            cairo_rectangle(copying, c.copied.x, c.copied.y, c.copied.width, c.copied.height);
            cairo_fill(copying);
            cairo_destroy(copying);
            paintGroupWithCairo(expected.surface, clip, 0, alpha);

            CompositorCaches caches(1 << 20);
            cairo_t* cr = cairo_create(drawn.surface);
            place(cr);
            {
                RenderState state(cr, caches);
                state.clipToRoundedRect(clip, 0);
                cairo_push_group(cr);
                drawGroupContent(cr);
                quartz::PatternHandle group(cairo_pop_group(cr));
                ASSERT_TRUE(state.deferPixels(kept.surface, 2, 1, c.copied));
                state.paintKeptGroup(group.get(), alpha);
                state.flushPending();
                EXPECT_EQ(state.groupsPaintedDirectly(), 1u);
            }
            cairo_destroy(cr);
            cairo_surface_flush(drawn.surface);
            EXPECT_EQ(drawn.firstDifference(expected), -1);
        }
    }
}

}
