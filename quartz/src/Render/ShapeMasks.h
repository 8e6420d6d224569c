#pragma once

// Coverage masks of the shapes that are drawn again and again unchanged: rounded rectangles
// (backgrounds, round icons and cells, rounded image views) and the system symbols. Turning a
// curved outline into antialiased coverage is most of what filling it costs; a mask made once
// in device pixels is composited afterwards at the price of a copy.
//
//     render::PlacedMask mask;
//     if (render::roundedRectMask(state.caches().shapes, cr, bounds, radius, false, mask))
//         render::paintWithMask(cr, mask); // the current source, through the shape
//
// Masks exist only where the transform is upright with the same scale across and down, as it
// is nearly everywhere; elsewhere the callers draw the shape itself. A mask is made for the
// shape's size and its position within a device pixel (in sixteenths), so it lands exactly
// where the shape would have been drawn. The masks are kept in the compositor's cache of them,
// least recently used given up first, under the compositor's budget.
//
// A shape that is `scaling` (see RenderNode) is drawn at a size that will not come again: its
// mask is made exactly, as always, but only for the one drawing and not kept, so that the
// masks of shapes at rest are not pushed out by a stream of sizes used once. Filling a shape
// into a mask costs less than drawing a kept mask resampled to another size would.

#include "../CairoHandles.h"
#include "SurfaceCache.h"

#include <quartz/CGColor.h>
#include <quartz/Geometry.h>

#include <cairo.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quartz::render {

struct ShapeMaskKey {
    enum class Shape { RoundedRect, Symbol };
    Shape shape;
    std::string symbol;
    // Sizes and positions within a pixel, in sixteenths of a device pixel.
    long width;
    long height;
    long radius;
    long phaseX;
    long phaseY;

    bool operator==(const ShapeMaskKey&) const = default;
};

struct ShapeMaskKeyHash {
    std::size_t operator()(const ShapeMaskKey&) const;
};

using ShapeMaskCache = SurfaceCache<ShapeMaskKey, SurfaceHandle, &surfaceBytes, ShapeMaskKeyHash>;

struct PlacedMask {
    cairo_surface_t* surface { nullptr };
    // The device pixel the mask's pixel (0, 0) goes on.
    int x { 0 };
    int y { 0 };
    // For a rounded rectangle: how many rows at the top and bottom hold its corners. Between
    // them every pixel but the first and last of a row is fully covered, so that part is
    // painted without the mask.
    int cornerRows { 0 };
    // The mask when it is not kept in the cache: it lives as long as this.
    SurfaceHandle ownMask;
};

// The coverage of the rounded rectangle in user coordinates, placed in device pixels. False
// where the transform is not upright, or the shape is empty or too large.
bool roundedRectMask(ShapeMaskCache&, cairo_t*, const CGRect&, double radius, bool scaling, PlacedMask&);

// The coverage of a system symbol drawn in the square (see SystemSymbolPaths.h).
bool symbolMask(ShapeMaskCache&, cairo_t*, std::string_view name, const CGRect& square, bool scaling, PlacedMask&);

// Paints the current source through the mask (a large rounded rectangle's fully covered
// middle without it, which cairo does as a copy).
void paintWithMask(cairo_t*, const PlacedMask&);

}
