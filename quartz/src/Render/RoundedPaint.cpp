#include "RoundedPaint.h"

#include "AlphaComposite.h"
#include "CompositorCaches.h"
#include "LayerPainting.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quartz::render {

namespace {

    // The device pixels the rounded rectangle covers whole, as three rectangles that do not
    // overlap: the band across between the corners' rows and the two caps above and below it
    // between the corners' columns. One pixel in from where an edge or a corner could cut, so
    // that the transform's rounding never decides. Empty when the corners leave no such pixels.
    std::vector<IntRect> coveredWhole(const DeviceRoundedRect& shape)
    {
        double r = shape.radius;
        int left = static_cast<int>(std::ceil(shape.left)) + 1, right = static_cast<int>(std::floor(shape.right)) - 1;
        int top = static_cast<int>(std::ceil(shape.top)) + 1, bottom = static_cast<int>(std::floor(shape.bottom)) - 1;
        int innerLeft = static_cast<int>(std::ceil(shape.left + r)) + 1, innerRight = static_cast<int>(std::floor(shape.right - r)) - 1;
        int innerTop = static_cast<int>(std::ceil(shape.top + r)) + 1, innerBottom = static_cast<int>(std::floor(shape.bottom - r)) - 1;
        if (!(std::isfinite(shape.left) && std::isfinite(shape.right) && std::isfinite(shape.top) && std::isfinite(shape.bottom)
                && std::isfinite(r))
            || innerRight <= innerLeft || innerBottom <= innerTop || right <= left || bottom <= top)
            return {};
        return {
            { left, innerTop, right - left, innerBottom - innerTop },
            { innerLeft, top, innerRight - innerLeft, innerTop - top },
            { innerLeft, innerBottom, innerRight - innerLeft, bottom - innerBottom },
        };
    }

    // Where the target's pixels lie: the device pixel (x, y) is its pixel (x + offsetX,
    // y + offsetY). False for a target that is not painted pixel by pixel.
    bool targetPixels(cairo_t* cr, PixelView& pixels, int& offsetX, int& offsetY)
    {
        cairo_surface_t* target = cairo_get_group_target(cr);
        if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
            return false;
        cairo_format_t format = cairo_image_surface_get_format(target);
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
            return false;
        double x, y;
        cairo_surface_get_device_offset(target, &x, &y);
        if (x != std::floor(x) || y != std::floor(y) || std::abs(x) > 1 << 24 || std::abs(y) > 1 << 24)
            return false;
        pixels = PixelView::of(target);
        offsetX = static_cast<int>(x);
        offsetY = static_cast<int>(y);
        return pixels.data != nullptr;
    }

}

std::size_t paintThroughRoundedBounds(RenderState& state, const CGRect& bounds, double cornerRadius, const DeviceRoundedRect& shape,
    cairo_surface_t* source, int originX, int originY, double alpha)
{
    cairo_t* cr = state.cairo();
    PixelView from = PixelView::of(source);
    IntRect placed { originX, originY, from.width, from.height };
    IntRect reach = state.withinDamage(state.clip().bounds).intersection(placed);

    // The pixels painted here, each inside the source, the clip and the damage.
    std::vector<IntRect> direct;
    PixelView target;
    int offsetX = 0, offsetY = 0;
    if (from.data && targetPixels(cr, target, offsetX, offsetY)) {
        IntRect targetBounds { -offsetX, -offsetY, target.width, target.height };
        for (const IntRect& covered : coveredWhole(shape)) {
            IntRect rect = covered.intersection(reach).intersection(targetBounds);
            if (!rect.isEmpty() && state.clip().passesWhole(rect))
                direct.push_back(rect);
        }
    }
    std::size_t painted = 0;
    for (const IntRect& rect : direct) {
        // The target's own pixels for the device pixels of the rectangle.
        IntRect into { rect.x + offsetX, rect.y + offsetY, rect.width, rect.height };
        state.caches().bands.run(into.y, into.maxY(), static_cast<std::size_t>(into.width), [&](int top, int bottom) {
            paintOverAtAlpha(from, originX + offsetX, originY + offsetY, target, { into.x, top, into.width, bottom - top }, alpha);
        });
        cairo_surface_mark_dirty_rectangle(cairo_get_group_target(cr), rect.x, rect.y, rect.width, rect.height);
        painted += static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    }

    // cairo paints the rest, through the rounded clip and the rectangles left.
    IntRect all = reach.intersection(state.deviceBoundsOf(bounds));
    cairo_rectangle_int_t whole { all.x, all.y, all.width, all.height };
    cairo_region_t* rest = cairo_region_create_rectangle(&whole);
    for (const IntRect& rect : direct) {
        cairo_rectangle_int_t done { rect.x, rect.y, rect.width, rect.height };
        cairo_region_subtract_rectangle(rest, &done);
    }
    if (direct.empty() || !cairo_region_is_empty(rest)) {
        cairo_save(cr);
        cairo_new_path(cr);
        addRoundedRectPath(cr, bounds, cornerRadius);
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        if (!direct.empty()) {
            cairo_new_path(cr);
            for (int i = 0; i < cairo_region_num_rectangles(rest); ++i) {
                cairo_rectangle_int_t part;
                cairo_region_get_rectangle(rest, i, &part);
                cairo_rectangle(cr, part.x, part.y, part.width, part.height);
            }
            cairo_clip(cr);
        }
        cairo_set_source_surface(cr, source, originX, originY);
        cairo_paint_with_alpha(cr, std::min(alpha, 1.0));
        cairo_restore(cr);
    }
    cairo_region_destroy(rest);
    return painted;
}

}
