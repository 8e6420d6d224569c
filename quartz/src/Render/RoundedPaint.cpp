#include "RoundedPaint.h"

#include "AlphaComposite.h"
#include "CompositorCaches.h"
#include "LayerPainting.h"

#include <algorithm>
#include <cmath>

namespace quartz::render {

namespace {

    // Where the target's pixels lie: the device pixel (x, y) is its pixel (x + offsetX,
    // y + offsetY). False for a target that is not painted pixel by pixel.
    bool targetPixels(cairo_t* cr, PixelView& pixels, int& offsetX, int& offsetY)
    {
        cairo_surface_t* target = cairo_get_group_target(cr);
        if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || !wholeDeviceOffset(target, offsetX, offsetY))
            return false;
        pixels = PixelView::of(target);
        return pixels.data != nullptr;
    }

    // What cairo's clip lets through of each pixel of `area` (device pixels): the rounded
    // rectangle filled in the context's user space, through the rectangle `clip` the context's
    // clip is otherwise (cairo cuts a path's coverage along a clip's edge as it cuts it here).
    // Empty on failure.
    SurfaceHandle coverageOf(cairo_t* cr, const CGRect& bounds, double cornerRadius, const IntRect& clip, const IntRect& area)
    {
        SurfaceHandle mask = createImageSurface(CAIRO_FORMAT_A8, area.width, area.height);
        if (!mask)
            return mask;
        cairo_surface_set_device_offset(mask.get(), -area.x, -area.y);
        cairo_matrix_t transform;
        cairo_get_matrix(cr, &transform);
        ContextHandle owner(cairo_create(mask.get()));
        cairo_t* m = owner.get();
        cairo_rectangle(m, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(m);
        cairo_set_matrix(m, &transform);
        cairo_set_tolerance(m, cairo_get_tolerance(cr));
        cairo_set_antialias(m, cairo_get_antialias(cr));
        cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
        addRoundedRectPath(m, bounds, cornerRadius);
        cairo_set_source_rgba(m, 0, 0, 0, 1);
        cairo_fill(m);
        owner.reset();
        cairo_surface_flush(mask.get());
        return mask;
    }

    // Whether the clip is a rectangle of whole pixels, its bounds. Edges within a millionth of a
    // pixel of a whole one are on it: cairo keeps its clip's edges in 256ths of a pixel.
    bool wholePixelRectangle(const ClipRecord& clip)
    {
        auto whole = [](double edge) { return std::abs(edge - std::round(edge)) < 1e-6; };
        return clip.exact && std::all_of(clip.shapes.begin(), clip.shapes.end(), [&](const DeviceRoundedRect& shape) {
            return shape.radius == 0 && whole(shape.left) && whole(shape.top) && whole(shape.right) && whole(shape.bottom);
        });
    }

    void paintWithCairo(
        cairo_t* cr, const CGRect& bounds, double cornerRadius, cairo_surface_t* source, int originX, int originY, double alpha)
    {
        cairo_save(cr);
        cairo_new_path(cr);
        addRoundedRectPath(cr, bounds, cornerRadius);
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, source, originX, originY);
        cairo_paint_with_alpha(cr, std::min(alpha, 1.0));
        cairo_restore(cr);
    }

}

std::size_t paintThroughRoundedBounds(
    RenderState& state, const CGRect& bounds, double cornerRadius, cairo_surface_t* source, int originX, int originY, double alpha)
{
    cairo_t* cr = state.cairo();
    const ClipRecord& clip = state.clip();
    PixelView from = PixelView::of(source);
    PixelView target;
    int offsetX = 0, offsetY = 0;
    // Pixel by pixel only under an upright transform and where the clip is a rectangle of whole
    // pixels (the damage, a group's extent), the one cairo's clip is besides the rounded bounds.
    cairo_matrix_t transform;
    cairo_get_matrix(cr, &transform);
    bool upright = transform.xy == 0 && transform.yx == 0;
    IntRect area = state.withinDamage(clip.bounds).intersection(state.deviceBoundsOf(bounds));
    area = area.intersection({ originX, originY, from.width, from.height });
    if (!upright || !from.data || area.isEmpty() || !wholePixelRectangle(clip) || !targetPixels(cr, target, offsetX, offsetY)
        || !(area.intersection({ -offsetX, -offsetY, target.width, target.height }) == area)) {
        paintWithCairo(cr, bounds, cornerRadius, source, originX, originY, alpha);
        return 0;
    }
    SurfaceHandle mask = coverageOf(cr, bounds, cornerRadius, state.withinDamage(clip.bounds), area);
    if (!mask) {
        paintWithCairo(cr, bounds, cornerRadius, source, originX, originY, alpha);
        return 0;
    }
    const std::uint8_t* coverage = cairo_image_surface_get_data(mask.get());
    int stride = cairo_image_surface_get_stride(mask.get());
    // The target's own pixels for the device pixels of the area.
    IntRect into { area.x + offsetX, area.y + offsetY, area.width, area.height };
    state.caches().bands.run(into.y, into.maxY(), static_cast<std::size_t>(into.width), [&](int top, int bottom) {
        paintOverThroughCoverage(from, originX + offsetX, originY + offsetY, target, { into.x, top, into.width, bottom - top }, alpha,
            coverage + static_cast<std::ptrdiff_t>(top - into.y) * stride, stride);
    });
    cairo_surface_mark_dirty_rectangle(cairo_get_group_target(cr), area.x, area.y, area.width, area.height);
    return static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height);
}

}
