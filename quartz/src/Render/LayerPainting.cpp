#include "LayerPainting.h"

#include "../CairoHandles.h"
#include "../ImageSurface.h"
#include "CompositorCaches.h"
#include "ScaledImageCache.h"
#include "ShapeMasks.h"
#include "SystemSymbolPaths.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quartz::render {

namespace {

    double unit(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

    // The device rectangle of a user rectangle when the current transform only scales (by
    // positive factors) and moves, as it does for everything upright.
    bool uprightDeviceRect(cairo_t* cr, const CGRect& rect, CGRect& device)
    {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0))
            return false;
        device = { { m.xx * rect.origin.x + m.x0, m.yy * rect.origin.y + m.y0 }, { m.xx * rect.size.width, m.yy * rect.size.height } };
        return std::isfinite(device.origin.x) && std::isfinite(device.origin.y) && std::isfinite(device.size.width)
            && std::isfinite(device.size.height);
    }

    // Makes the surface the source with its pixel (0, 0) at the device point, pixel for pixel.
    void setDeviceSource(cairo_t* cr, cairo_surface_t* surface, double x, double y)
    {
        cairo_matrix_t user;
        cairo_get_matrix(cr, &user);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, surface, x, y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_set_matrix(cr, &user);
    }

    // Each copy of an image that a scaling layer is drawn from is this much smaller than the
    // next larger one (2 to the power of -1/4), so that the one chosen is never shrunk further
    // by more than that: bilinear filtering does that without visible loss.
    constexpr double copyStep = 0.8408964152537145;

    // The side of the copy that an image side drawn at `drawn` pixels is drawn from while it
    // scales: the image's own where it shrinks by less than a step (or grows), otherwise the
    // smallest side of the form side * step^k that is still at least what is drawn.
    int copySide(int side, double drawn)
    {
        if (!(drawn < side * copyStep))
            return side;
        double steps = std::floor(std::log(std::max(drawn, 1.0) / side) / std::log(copyStep));
        return std::max(1, static_cast<int>(std::lround(side * std::pow(copyStep, steps))));
    }

    // Sets the surface, of `width` by `height` pixels, as a source filtered to cover the user
    // rectangle; false (and nothing set) where the rectangle is too small for cairo to map.
    bool setFilteredSource(cairo_t* cr, cairo_surface_t* surface, int width, int height, const CGRect& rect, cairo_filter_t filter)
    {
        cairo_matrix_t m;
        cairo_matrix_init_translate(&m, rect.origin.x, rect.origin.y);
        cairo_matrix_scale(&m, rect.size.width / width, rect.size.height / height);
        // A pattern whose matrix cannot be undone would break the context it is set on.
        if (!transformStaysInvertible(cr, m) || cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS)
            return false;
        PatternHandle pattern(cairo_pattern_create_for_surface(surface));
        cairo_pattern_set_matrix(pattern.get(), &m);
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pattern.get(), filter);
        cairo_set_source(cr, pattern.get());
        return true;
    }

    // Sets the image as the source so that it covers the user rectangle; false (and nothing set)
    // where the rectangle is too small for cairo to map. Where the transform
    // is upright, the image (or a copy of it resampled once to the size it lands at) is placed
    // on whole device pixels, which cairo draws as a copy; elsewhere it is filtered as it is
    // drawn.
    //
    // A `scaling` layer lands at a new size every frame: unless a copy of that size is kept
    // already, it is drawn bilinearly from the image or from a kept copy at most a step larger
    // than it lands (see copySide), instead of from a new copy for a size that will not come
    // again.
    bool setImageSource(ScaledImageCache& copies, cairo_t* cr, const CGImage& image, const CGRect& rect, bool scaling)
    {
        CGRect device;
        constexpr double largest = 16384;
        if (uprightDeviceRect(cr, rect, device) && device.size.width < largest && device.size.height < largest) {
            int width = static_cast<int>(std::lround(device.size.width));
            int height = static_cast<int>(std::lround(device.size.height));
            double x = std::round(device.origin.x);
            double y = std::round(device.origin.y);
            if (width == image.pixelWidth() && height == image.pixelHeight()) {
                setDeviceSource(cr, surfaceOf(image), x, y);
                return true;
            }
            if (scaling && width > 0 && height > 0) {
                // Always from the copy a step apart, never from a copy of the exact size that a
                // drawing at rest may have left: the pixels of a frame must not depend on what
                // was drawn before it.
                int fromWidth = copySide(image.pixelWidth(), device.size.width);
                int fromHeight = copySide(image.pixelHeight(), device.size.height);
                cairo_surface_t* from = fromWidth == image.pixelWidth() && fromHeight == image.pixelHeight()
                    ? surfaceOf(image)
                    : copies.scaledCopy(image, fromWidth, fromHeight);
                if (from)
                    return setFilteredSource(cr, from, fromWidth, fromHeight, rect, CAIRO_FILTER_BILINEAR);
            } else if (cairo_surface_t* scaled = copies.scaledCopy(image, width, height)) {
                setDeviceSource(cr, scaled, x, y);
                return true;
            }
        }
        return setFilteredSource(cr, surfaceOf(image), image.pixelWidth(), image.pixelHeight(), rect, CAIRO_FILTER_GOOD);
    }

}

bool transformStaysInvertible(cairo_t* cr, const cairo_matrix_t& step)
{
    cairo_matrix_t current, product;
    cairo_get_matrix(cr, &current);
    cairo_matrix_multiply(&product, &step, &current);
    // cairo's own test, on the determinant.
    double determinant = product.xx * product.yy - product.xy * product.yx;
    return std::isfinite(determinant) && determinant != 0 && std::isfinite(product.x0) && std::isfinite(product.y0);
}

void setSourceColor(cairo_t* cr, const CGColorComponents& color, double alpha)
{
    cairo_set_source_rgba(cr, unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha) * unit(alpha));
}

void addRoundedRectPath(cairo_t* cr, const CGRect& rect, double radius)
{
    CGRect r = CGRectStandardize(rect);
    radius = effectiveCornerRadius(r, radius);
    double x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void addPath(cairo_t* cr, const CGPath& path)
{
    for (const CGPathElement& element : path.elements()) {
        const CGPoint* p = element.points;
        switch (element.type) {
        case CGPathElementType::MoveToPoint:
            cairo_move_to(cr, p[0].x, p[0].y);
            break;
        case CGPathElementType::AddLineToPoint:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case CGPathElementType::AddCurveToPoint:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case CGPathElementType::CloseSubpath:
            cairo_close_path(cr);
            break;
        }
    }
}

void paintBackground(RenderState& state, const RenderNode& node, double alpha)
{
    if (!node.drawsBackground)
        return;
    cairo_t* cr = state.cairo();
    const CALayerProperties& p = node.properties;
    setSourceColor(cr, p.backgroundColor->components(), alpha);
    // Rounded corners come from a kept mask; square ones cairo fills as fast by itself.
    PlacedMask mask;
    if (effectiveCornerRadius(p.bounds, p.cornerRadius) > 0
        && roundedRectMask(state.caches().shapes, cr, p.bounds, p.cornerRadius, node.scaling, mask)) {
        paintWithMask(cr, mask);
        return;
    }
    cairo_new_path(cr);
    addRoundedRectPath(cr, p.bounds, p.cornerRadius);
    cairo_fill(cr);
}

void paintContents(RenderState& state, const RenderNode& node, double alpha, bool limitToBounds)
{
    if (!node.drawsContents)
        return;
    cairo_t* cr = state.cairo();
    const CALayerProperties& p = node.properties;
    CGRect bounds = CGRectStandardize(p.bounds);
    if (!p.contentsSymbol.empty() && hasSystemSymbolPath(p.contentsSymbol)) {
        // Symbols are templates whatever the layer says: without a tint they are black. They
        // lie inside the bounds, so masking to them changes nothing.
        CGColorComponents tint = p.contentsTintColor ? p.contentsTintColor->components() : CGColorComponents { 0, 0, 0, 1 };
        PlacedMask mask;
        if (symbolMask(state.caches().shapes, cr, p.contentsSymbol, symbolRect(bounds), node.scaling, mask)) {
            setSourceColor(cr, tint, alpha);
            paintWithMask(cr, mask);
            return;
        }
        drawSystemSymbol(cr, p.contentsSymbol, symbolRect(bounds), tint, alpha);
        return;
    }
    const CGImage& image = *p.contents;
    CGRect rect = contentsRect(bounds, image.size(), p.contentsGravity);
    if (!(rect.size.width > 0) || !(rect.size.height > 0))
        return;

    // A rounded image view showing all of its bounds, as icons and cells are: the image through
    // the kept mask of the rounded bounds.
    double radius = effectiveCornerRadius(bounds, p.cornerRadius);
    PlacedMask mask;
    if (limitToBounds && radius > 0 && !p.contentsTintColor && alpha >= 1 && CGRectContainsRect(rect, bounds)
        && roundedRectMask(state.caches().shapes, cr, bounds, radius, node.scaling, mask)) {
        cairo_save(cr);
        if (setImageSource(state.caches().images, cr, image, rect, node.scaling))
            paintWithMask(cr, mask);
        cairo_restore(cr);
        return;
    }

    // The shape the image fills: its rectangle, or where the layer masks to its rounded bounds,
    // the rounded bounds when the image covers them, its rectangle when the corners cannot cut
    // it, and only otherwise the rectangle under a clip.
    cairo_save(cr);
    cairo_new_path(cr);
    if (limitToBounds && CGRectContainsRect(rect, bounds)) {
        addRoundedRectPath(cr, bounds, radius);
    } else if (!limitToBounds || CGRectContainsRect(CGRectInset(bounds, radius, radius), rect)
        || (radius == 0 && CGRectContainsRect(bounds, rect))) {
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    } else {
        addRoundedRectPath(cr, bounds, radius);
        cairo_clip(cr);
        cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    }

    if (p.contentsTintColor) {
        // A template: only the image's coverage counts, filled with the tint.
        cairo_clip(cr);
        if (setImageSource(state.caches().images, cr, image, rect, node.scaling)) {
            PatternHandle coverage(cairo_pattern_reference(cairo_get_source(cr)));
            setSourceColor(cr, p.contentsTintColor->components(), alpha);
            cairo_mask(cr, coverage.get());
        }
    } else if (!setImageSource(state.caches().images, cr, image, rect, node.scaling)) {
        cairo_new_path(cr);
    } else {
        if (alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, unit(alpha));
        }
    }
    cairo_restore(cr);
}

void paintText(RenderState& state, const RenderNode& node, double alpha)
{
    if (!node.textLayout)
        return;
    cairo_t* cr = state.cairo();
    auto* layer = static_cast<CATextLayer*>(node.layer);
    CGRect bounds = CGRectStandardize(node.properties.bounds);
    // One line from the left edge, centred vertically as a label sets its text.
    cairo_new_path(cr);
    cairo_move_to(cr, bounds.origin.x, bounds.origin.y + (bounds.size.height - node.textSize.height) / 2);
    setSourceColor(cr, layer->foregroundColor()->components(), alpha);
    pango_cairo_show_layout(cr, node.textLayout.get());
    cairo_new_path(cr);
}

void paintShape(RenderState& state, const RenderNode& node, double alpha)
{
    auto* shape = static_cast<CAShapeLayer*>(node.layer);
    CGPath* path = shape->path();
    if (!path || path->isEmpty())
        return;
    cairo_t* cr = state.cairo();
    cairo_new_path(cr);
    addPath(cr, *path);
    if (CGColor* fill = shape->fillColor(); fill && fill->alpha() > 0) {
        setSourceColor(cr, fill->components(), alpha);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill_preserve(cr);
    }
    if (CGColor* stroke = shape->strokeColor(); stroke && stroke->alpha() > 0 && shape->lineWidth() > 0) {
        setSourceColor(cr, stroke->components(), alpha);
        cairo_set_line_width(cr, shape->lineWidth());
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

}
