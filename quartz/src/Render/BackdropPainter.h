#pragma once

// Backdrop layers: what has been drawn behind the layer so far, inside its rectangle, blurred
// by the blur pipeline, its saturation and tint applied at the reduced size, and composited
// back in the layer's rounded bounds.
//
// Where the transform is upright and nothing is being drawn into a group, the result is
// written straight into the destination's pixels as it is stretched back, clipped by the
// renderer's own record of the clip; elsewhere it goes through a buffer the size of the
// layer and cairo's clip. Either way no blur runs at full resolution.
//
// Over pixels the renderer knows (a kept picture copied there, nothing drawn since), the
// reduced, blurred and tinted image a backdrop made of the same pixels before is used again:
// only its stretching back into the destination is done every time.

#include "Blur.h"
#include "RenderState.h"
#include "RenderTree.h"
#include "SurfaceCache.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quartz::render {

void paintBackdrop(RenderState&, const RenderNode&, double alpha);

inline std::size_t lowResBytes(const LowResImage& image) { return image.pixels.size() * sizeof(std::uint32_t); }

// The blurs made over known pixels, by what they were made from: the signature of the picture
// under them, the area read and every setting of the blur.
struct BlurCache : SurfaceCache<std::uint64_t, LowResImage, &lowResBytes> {
    using SurfaceCache::SurfaceCache;
    // How many times a backdrop's pixels were reduced and blurred (not taken from a blur made
    // before).
    std::size_t blurred { 0 };
};

}
