#pragma once

// The last step of the blur pipeline: a small image stretched back over its device pixels with
// bilinear filtering, written into a destination as it goes. This is the step that touches
// every pixel of a full-screen blur, so it works a row at a time in vector registers and
// composites each row at once (a copy where the blur is opaque and fully covered), instead of
// handing cairo a scaled pattern, which filters several times slower.

#include "Blur.h"
#include "DeviceClip.h"
#include "RowBands.h"
#include "VectorCode.h"

namespace quartz::render {

enum class UpsampleMode {
    // The pixels are replaced, coverage and alpha ignored (for a fresh buffer).
    Replace,
    // Source over, each pixel weighted by its coverage in the clip and by the alpha.
    Over,
};

// Writes the stretched image into `dest` over `region`, which must lie inside the area the
// image stands for (its origin plus its size times its factor) and inside dest. The clip may be
// null for full coverage. Given bands, the rows are shared among their threads.
void upsampleInto(const LowResImage&, const PixelView& dest, IntRect region, UpsampleMode, const DeviceClip* clip = nullptr,
    double alpha = 1, RowBands* bands = nullptr);

// Composites pixels that upsampleInto wrote in Replace mode (`stretched`, whose pixel (0, 0) is
// the device pixel at `stretchedRect`'s origin; opaque when its image was) into `dest` over
// `region`, exactly as upsampleInto in Over mode writes the same image there: a blur kept at
// full size is composited again at another alpha without stretching it again.
void compositeStretched(const PixelView& stretched, const IntRect& stretchedRect, bool opaque, const PixelView& dest, IntRect region,
    const DeviceClip* clip = nullptr, double alpha = 1);

}
