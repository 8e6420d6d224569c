#pragma once

// A surface painted over the destination at a constant alpha, the way cairo paints a group at
// its layer's opacity: every channel of the source is weighted by the alpha in 255ths, and the
// destination by what the weighted source's alpha leaves, both rounded as cairo's pixel library
// rounds them (x * y / 255 as (t + (t >> 8)) >> 8 with t = x * y + 128), the sum saturated.
//
// cairo reaches that arithmetic only through its general compositing, which runs a few times
// slower than a copy; a card's group painted at its alpha over most of the screen was the larger
// part of a cross-fade's frame. Here it runs a row at a time, in vector registers where the
// processor has them, and gives the same bytes as cairo wherever cairo's clip lets every pixel
// of the region through whole (the caller's part to know).

#include "Pixels.h"

#include <cstdint>

namespace quartz::render {

// The weight in 255ths that cairo gives a paint at that alpha: the alpha as a 16-bit colour
// channel, of which the pixel library keeps the upper byte.
std::uint32_t cairoAlphaWeight(double alpha);

// Paints `source` over `dest` within `region` (device pixels of dest) at the alpha. The source's
// pixel (0, 0) lies at the device pixel (originX, originY); outside the source nothing is
// painted, as cairo leaves the destination alone where a surface pattern has no pixels. The
// source is one with alpha (a group's surface); an opaque one paints nothing.
void paintOverAtAlpha(const PixelView& source, int originX, int originY, const PixelView& dest, IntRect region, double alpha);

// The same painted over the pixels of `under` instead of the destination's own, written into
// the destination: what copying `under` into the region and then painting over it gives, in one
// pass. `under`'s pixel (0, 0) lies at the device pixel (underX, underY). The source, `under`
// and the destination must each hold the whole region (nothing is written otherwise), and every
// pixel of it is written.
void paintOverAtAlphaOnto(const PixelView& source, int originX, int originY, const PixelView& under, int underX, int underY,
    const PixelView& dest, const IntRect& region, double alpha);

}
