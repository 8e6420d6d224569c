// The compositor's pool of buffers for large surfaces. A group the render state draws in a
// pooled surface must give the very bytes cairo_push_group gives, through every clip, offset,
// damage and nesting the renderer meets, and whatever drawing state was set before it began;
// the pool must never hand out a buffer still in use, and must keep its idle buffers within
// its bound.

#include "Render/CompositorCaches.h"
#include "Render/LayerPainting.h"
#include "Render/RenderState.h"
#include "Render/SurfacePool.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quartz::render;
using quartz::SurfaceHandle;

constexpr int width = 400;
constexpr int height = 300;

SurfaceHandle randomSurface(cairo_format_t format, std::uint32_t seed)
{
    SurfaceHandle surface(cairo_image_surface_create(format, width, height));
    std::mt19937 random(seed);
    PixelView pixels = PixelView::of(surface.get());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Premultiplied: no channel above the alpha.
            std::uint32_t a = format == CAIRO_FORMAT_RGB24 || random() % 3 == 0 ? 255 : random() % 256;
            std::uint32_t pixel = a << 24;
            for (int shift = 0; shift < 24; shift += 8)
                pixel |= (random() % (a + 1)) << shift;
            pixels.row(y)[x] = pixel;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

SurfaceHandle copyOf(cairo_surface_t* surface)
{
    SurfaceHandle copy(cairo_image_surface_create(cairo_image_surface_get_format(surface), width, height));
    std::memcpy(cairo_image_surface_get_data(copy.get()), cairo_image_surface_get_data(surface),
        static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * height);
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

// The first byte offset at which the two surfaces differ, or -1.
long firstDifference(cairo_surface_t* a, cairo_surface_t* b)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* x = cairo_image_surface_get_data(a);
    const unsigned char* y = cairo_image_surface_get_data(b);
    std::size_t bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(a)) * height;
    for (std::size_t i = 0; i < bytes; ++i) {
        if (x[i] != y[i])
            return static_cast<long>(i);
    }
    return -1;
}

// Drawing state set before a group begins, which the group's drawing relies on.
void setDrawingState(cairo_t* cr)
{
    cairo_set_source_rgba(cr, 0.2, 0.7, 0.4, 0.7);
    cairo_set_line_width(cr, 2.5);
    const double dash[] = { 4, 1.5 };
    cairo_set_dash(cr, dash, 2, 0.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_tolerance(cr, 0.3);
}

// What the group draws: the source set before it, overlapping translucent shapes, a gradient
// and a dashed stroke, so that the group differs from its parts painted one by one.
void drawContent(cairo_t* cr, double shift)
{
    cairo_rectangle(cr, 6 + shift, 4, 40.5, 30.25);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.9, 0.2, 0.1, 0.8);
    cairo_rectangle(cr, 20, 12 + shift, 60.5, 50);
    cairo_fill(cr);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 120, 90);
    cairo_pattern_add_color_stop_rgba(gradient, 0, 0.1, 0.3, 0.9, 0.6);
    cairo_pattern_add_color_stop_rgba(gradient, 1, 0.9, 0.9, 0.1, 0.3);
    cairo_set_source(cr, gradient);
    cairo_arc(cr, 60, 50 + shift, 33.3, 0, 6.3);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
    cairo_move_to(cr, 10, 80);
    cairo_curve_to(cr, 40, 60, 80, 100, 120, 70 + shift);
    cairo_stroke(cr);
}

struct Clip {
    CGRect rect;
    double radius;
};

struct Case {
    const char* name;
    // The user space: a scale and a translation, as a layer's transform gives.
    double scale;
    double tx, ty;
    std::vector<Clip> clips;
    // The damage rectangle the pass is limited to, in device pixels.
    std::optional<IntRect> damage;
    // A second group inside the first, through a clip of its own.
    std::optional<Clip> inner;
    // Whether the group is kept and painted a second time, at another alpha.
    bool kept;
    // Whether any group comes from the pool (the others fall back to cairo's own).
    bool pooled;
};

class GroupFromThePool : public testing::TestWithParam<Case> { };

// The clip the render state applies, applied by cairo alone.
void applyClip(cairo_t* cr, const Clip& clip)
{
    cairo_new_path(cr);
    addRoundedRectPath(cr, clip.rect, clip.radius);
    cairo_clip(cr);
}

TEST_P(GroupFromThePool, GivesTheBytesOfCairosPushGroup)
{
    const Case& c = GetParam();
    for (cairo_format_t format : { CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32 }) {
        for (double alpha : { 0.45, 1.0 }) {
            SCOPED_TRACE(testing::Message() << (format == CAIRO_FORMAT_RGB24 ? "opaque" : "translucent") << " frame, alpha " << alpha);
            SurfaceHandle expected = randomSurface(format, 11);
            SurfaceHandle drawn = copyOf(expected.get());

            {
                cairo_t* cr = cairo_create(expected.get());
                if (c.damage) {
                    cairo_rectangle(cr, c.damage->x, c.damage->y, c.damage->width, c.damage->height);
                    cairo_clip(cr);
                }
                cairo_scale(cr, c.scale, c.scale);
                cairo_translate(cr, c.tx, c.ty);
                for (const Clip& clip : c.clips)
                    applyClip(cr, clip);
                setDrawingState(cr);
                cairo_push_group(cr);
                drawContent(cr, 0);
                if (c.inner) {
                    cairo_save(cr);
                    applyClip(cr, *c.inner);
                    cairo_push_group(cr);
                    drawContent(cr, 7);
                    cairo_pop_group_to_source(cr);
                    cairo_paint_with_alpha(cr, 0.6);
                    cairo_restore(cr);
                }
                cairo_pattern_t* group = cairo_pop_group(cr);
                cairo_set_source(cr, group);
                cairo_paint_with_alpha(cr, alpha);
                if (c.kept) {
                    cairo_set_source(cr, group);
                    cairo_paint_with_alpha(cr, 0.3);
                }
                cairo_pattern_destroy(group);
                cairo_destroy(cr);
            }

            CompositorCaches caches(8 << 20);
            {
                cairo_t* cr = cairo_create(drawn.get());
                RenderState state(cr, caches);
                if (c.damage) {
                    state.limitToDamage(*c.damage);
                    cairo_rectangle(cr, c.damage->x, c.damage->y, c.damage->width, c.damage->height);
                    cairo_clip(cr);
                }
                cairo_scale(cr, c.scale, c.scale);
                cairo_translate(cr, c.tx, c.ty);
                for (const Clip& clip : c.clips)
                    state.clipToRoundedRect(clip.rect, clip.radius);
                setDrawingState(cr);
                state.beginGroup(alpha);
                drawContent(state.cairo(), 0);
                if (c.inner) {
                    state.save();
                    state.clipToRoundedRect(c.inner->rect, c.inner->radius);
                    state.beginGroup(0.6);
                    drawContent(state.cairo(), 7);
                    state.endGroup(0.6);
                    state.restore();
                }
                if (c.kept) {
                    quartz::PatternHandle group = state.endGroupKeeping(alpha);
                    state.paintKeptGroup(group.get(), 0.3);
                } else {
                    state.endGroup(alpha);
                }
                EXPECT_EQ(state.cairo(), cr);
                EXPECT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
                cairo_destroy(cr);
            }
            EXPECT_EQ(firstDifference(drawn.get(), expected.get()), -1);
            EXPECT_EQ(caches.pool.peakBytes() > 0, c.pooled);
            // Every group is over: its buffer waits for the next one.
            EXPECT_EQ(caches.pool.bytesInUse(), 0u);
        }
    }
}

const Case cases[] = {
    { "a box of whole pixels", 3, 0, 0, { { CGRectMake(10, 10, 100, 80), 0 } }, {}, {}, false, true },
    { "no clip but the frame's edges", 1, 0, 0, {}, {}, {}, false, true },
    { "a box partly off the frame", 2, -40, -30, { { CGRectMake(15, 10, 210, 160), 0 } }, {}, {}, false, true },
    { "a pass limited to the damage", 2, 0, 0, { { CGRectMake(5, 5, 190, 140), 0 } }, IntRect { 40, 50, 300, 220 }, {}, false, true },
    // cairo cuts the drawing along a rounded clip's path even where it lets the box through whole.
    { "a rounded clip whose band holds the box", 1, 0, 0, { { CGRectMake(0, 0, 400, 300), 20 }, { CGRectMake(25, 0, 350, 300), 0 } }, {},
        {}, false, false },
    { "a group kept and painted again", 3, 0, 0, { { CGRectMake(10, 10, 100, 80), 0 } }, {}, {}, true, true },
    { "a group inside a group", 1, 0, 0, { { CGRectMake(0, 0, 380, 280), 0 } }, {}, Clip { CGRectMake(10, 20, 330, 250), 0 }, false, true },
    { "a box inside a clip between pixels", 1, 0, 0, { { CGRectMake(0.5, 0.25, 390, 290), 0 } }, {},
        Clip { CGRectMake(10, 20, 330, 250), 0 }, false, false },
    { "a rounded group inside a pooled one", 1, 0, 0, {}, {}, Clip { CGRectMake(30, 20, 300, 250), 24 }, false, true },
    { "a clip between pixels", 3, 0, 0, { { CGRectMake(10.2, 10.1, 100, 80), 0 } }, {}, {}, false, false },
    { "a rounded clip", 3, 0, 0, { { CGRectMake(10, 10, 100, 80), 9 } }, {}, {}, false, false },
    { "a box too small to pool", 1, 0, 0, { { CGRectMake(10, 10, 100, 80), 0 } }, {}, {}, false, false },
};

std::string caseName(const testing::TestParamInfo<Case>& tested)
{
    std::string name;
    for (const char* c = tested.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(RenderSurfacePool, GroupFromThePool, testing::ValuesIn(cases), caseName);

// The byte ranges of the live surfaces' pixels.
struct Range {
    const unsigned char* begin;
    const unsigned char* end;
};

Range rangeOf(cairo_surface_t* surface)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return { data, data + static_cast<std::size_t>(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface) };
}

TEST(RenderSurfacePool, HandsOutNoBufferInUseAndKeepsItsIdleBuffersWithinItsBound)
{
    constexpr std::size_t idleLimit = 6u << 20;
    SurfacePool pool(idleLimit);
    std::mt19937 random(3);
    std::vector<SurfaceHandle> live;
    std::size_t reused = 0;
    std::vector<const unsigned char*> givenBack;
    for (int frame = 0; frame < 200; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // A frame makes a few surfaces of sizes that drift, and gives up some of the live ones.
        for (int i = 0; i < 3; ++i) {
            int w = 400 + static_cast<int>(random() % 300);
            int h = 200 + static_cast<int>(random() % 500);
            SurfaceHandle surface = pool.surface(CAIRO_FORMAT_ARGB32, w, h);
            ASSERT_TRUE(surface);
            ASSERT_TRUE(pool.holds(surface.get()));
            Range mine = rangeOf(surface.get());
            for (const SurfaceHandle& other : live) {
                Range theirs = rangeOf(other.get());
                ASSERT_TRUE(mine.end <= theirs.begin || theirs.end <= mine.begin) << "a buffer handed out twice";
            }
            if (std::find(givenBack.begin(), givenBack.end(), mine.begin) != givenBack.end())
                ++reused;
            // Written to the last byte, so that a buffer shorter than its surface shows.
            std::memset(const_cast<unsigned char*>(mine.begin), frame & 0xff, static_cast<std::size_t>(mine.end - mine.begin));
            live.push_back(std::move(surface));
        }
        while (live.size() > 4) {
            std::size_t which = random() % live.size();
            givenBack.push_back(cairo_image_surface_get_data(live[which].get()));
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(which));
        }
        EXPECT_LE(pool.idleBytes(), idleLimit);
        pool.endFrame();
    }
    // Sizes that drift find buffers given back.
    EXPECT_GT(reused, 100u);

    // Small surfaces are cairo's own, and never the pool's.
    SurfaceHandle small = pool.surface(CAIRO_FORMAT_ARGB32, 64, 64);
    ASSERT_TRUE(small);
    EXPECT_FALSE(pool.holds(small.get()));

    // Idle buffers go back to the system once no frame took them for a while.
    live.clear();
    EXPECT_GT(pool.idleBytes(), 0u);
    for (std::uint64_t frame = 0; frame <= SurfacePool::framesKeptIdle; ++frame)
        pool.endFrame();
    EXPECT_EQ(pool.idleBytes(), 0u);
    EXPECT_EQ(pool.bytesInUse(), 0u);

    // And all at once for an owner that draws only now and then.
    pool.surface(CAIRO_FORMAT_ARGB32, 600, 500).reset();
    EXPECT_GT(pool.idleBytes(), 0u);
    pool.releaseIdle();
    EXPECT_EQ(pool.idleBytes(), 0u);
}

TEST(RenderSurfacePool, ASurfaceThatOutlivesItsPoolKeepsItsPixels)
{
    SurfaceHandle surface;
    {
        SurfacePool pool(8 << 20);
        surface = pool.surface(CAIRO_FORMAT_ARGB32, 500, 400);
        ASSERT_TRUE(surface);
        ASSERT_TRUE(pool.holds(surface.get()));
        PixelView pixels = PixelView::of(surface.get());
        pixels.row(399)[499] = 0x80402010;
    }
    // Still readable (the sanitizer build would catch freed pages), and given back when it goes.
    EXPECT_EQ(PixelView::of(surface.get()).row(399)[499], 0x80402010u);
    surface.reset();
}

}
