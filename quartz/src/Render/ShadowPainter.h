#pragma once

// Shadows: the layer's shape as an alpha mask, blurred by the blur pipeline at the shadow's
// radius, painted in the shadow's colour and opacity at its offset. The blurred masks are kept
// in the compositor's cache of them, keyed by the shape's size in device pixels, its corner
// radius or path, and the blur, since a shadow is usually drawn again and again unchanged. A shadow held still
// between device pixels is drawn from a kept copy of its mask moved by the fraction, which
// gives the same pixels as filtering the mask as it is composited, far more cheaply; a layer
// that an animation is scaling takes masks of whole-pixel sizes, on whole pixels (see
// RenderNode::scaling).
//
// The shadow radius is the blur's standard deviation in points; a positive vertical offset
// moves the shadow down.

#include "SurfaceCache.h"

#include <quartz/CGPath.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace quartz::render {

class RenderState;
struct RenderNode;

void paintShadow(RenderState&, const RenderNode&, double alpha);

struct ShadowKey {
    // Sizes and radii in 16ths of a device pixel.
    long width;
    long height;
    long corner;
    long sigma;
    // The path's elements for a shadow cast by a path, relative to its bounding box; empty
    // for a rounded rectangle.
    std::vector<CGPathElement> path;
    // The system symbol whose glyph casts the shadow; empty otherwise.
    std::string symbol;
    // Whether the mask is one for a scaling layer, made at a whole-pixel size near the one
    // drawn (see paintShadow). Kept apart from the masks of shadows at rest: one of those
    // whose size comes within the keys' sixteenth of a pixel must still be drawn from a
    // mask of its own size.
    bool snapped { false };
    // For a copy of the mask moved by a fraction of a pixel (see shiftedMask), kept beside
    // it, the fraction across and down in 65536ths of a pixel; 0 for the mask itself.
    long phaseX { 0 };
    long phaseY { 0 };

    bool operator==(const ShadowKey&) const;
};

struct ShadowKeyHash {
    std::size_t operator()(const ShadowKey&) const;
};

struct ShadowMask {
    SurfaceHandle surface;
    // Device pixels between the mask's edge and the shape's bounding box.
    int pad { 0 };
    // The fractions of a pixel (as in the key) the mask was last drawn at between pixels,
    // newest last: a fraction that comes again belongs to a shadow held still.
    std::vector<std::pair<long, long>> recentPhases;
};

inline std::size_t shadowMaskBytes(const ShadowMask& mask) { return surfaceBytes(mask.surface); }

struct ShadowMaskCache : SurfaceCache<ShadowKey, ShadowMask, &shadowMaskBytes, ShadowKeyHash> {
    using SurfaceCache::SurfaceCache;
    // The blurred masks made, and apart from them the copies moved by fractions of a pixel.
    std::size_t masksMade { 0 };
    std::size_t copiesMade { 0 };
};

}
