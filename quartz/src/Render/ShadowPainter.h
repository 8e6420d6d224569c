#pragma once

// Shadows: the layer's shape as an alpha mask, blurred by the blur pipeline at the shadow's
// radius, painted in the shadow's colour and opacity at its offset. The blurred masks are kept
// in a small cache keyed by the shape's size in device pixels, its corner radius or path, and
// the blur, since a shadow is usually drawn again and again unchanged. A shadow held still
// between device pixels is drawn from a kept copy of its mask moved by the fraction, which
// gives the same pixels as filtering the mask as it is composited, far more cheaply; a layer
// that an animation is scaling takes masks of whole-pixel sizes, on whole pixels (see
// RenderNode::scaling).
//
// The shadow radius is the blur's standard deviation in points; a positive vertical offset
// moves the shadow down.

#include <cstddef>

namespace quartz::render {

class RenderState;
struct RenderNode;

void paintShadow(RenderState&, const RenderNode&, double alpha);

// The cache's contents, for tests and benchmarks. The entries count the copies of masks moved
// by fractions of a pixel; the masks made count only the blurred masks.
std::size_t shadowCacheEntryCount();
std::size_t shadowMasksMade();
void clearShadowCache();

}
