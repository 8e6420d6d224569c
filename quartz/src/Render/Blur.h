#pragma once

// The blur pipeline that backdrops and shadows share: average blocks of the source down to a
// small image, run three box blurs over it (together close to a Gaussian), adjust its colours
// there while it is small, and stretch it back with bilinear filtering (Upsample.h). Nothing is
// blurred at full resolution: a Gaussian blur of a few points at the screen's scale costs tens
// of taps per pixel at full size, and a few at a quarter of it or less.
//
//     int factor = render::blurDownsampleFactor(sigma);
//     render::LowResImage small = render::downsample(pixels, region, factor);
//     render::boxBlur(small, render::lowResolutionSigma(sigma, factor));
//     render::upsample(small, ...);
//
// All sizes here are device pixels.

#include "Pixels.h"
#include "RowBands.h"

#include <quartz/CGColor.h>

#include <cstdint>
#include <vector>

namespace quartz::render {

// A small premultiplied ARGB image; its pixel (0, 0) stands for the block of `factor` by
// `factor` device pixels whose top-left corner is `origin`.
struct LowResImage {
    int width { 0 };
    int height { 0 };
    int factor { 1 };
    int originX { 0 };
    int originY { 0 };
    // Whether every pixel has alpha 0xff, so that compositing may copy instead of blending.
    bool opaque { false };
    std::vector<std::uint32_t> pixels;

    std::uint32_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// The downsampling factor for a blur of this standard deviation: a power of two, at least 4,
// large enough that the blur at the reduced size spans a few pixels, at most 32.
int blurDownsampleFactor(double sigma);

// The standard deviation the box blurs must add at the reduced size, so that together with the
// block averaging and the bilinear stretch the whole blur has the standard deviation `sigma`
// (in device pixels). 0 when resampling alone blurs that much.
double lowResolutionSigma(double sigma, int factor);

// Averages `factor` by `factor` blocks of the region of the source (the part of it inside the
// source). Blocks cut by the region's right and bottom edges average the pixels they have.
// Factors from 1 to 256; an empty image for others. Given bands, the block rows are shared among
// their threads.
LowResImage downsample(const PixelView& source, IntRect region, int factor, RowBands* bands = nullptr);

// The widths of `passes` box filters whose succession comes closest to a Gaussian of this
// standard deviation: odd widths, the smaller ones first, differing by 2 at most.
std::vector<int> boxWidthsForGaussian(double sigma, int passes = 3);

// Three box blurs each way, approximating a Gaussian of this standard deviation in the small
// image's pixels. Pixels past the edges repeat the edge pixel, so a backdrop darkens nowhere.
void boxBlur(LowResImage&, double sigma);

// Moves each colour away from its luminance by the factor (1 leaves it, 0 makes it grey).
void adjustSaturation(LowResImage&, double saturation);

// Paints a flat colour over the image, source over (the tint of a material).
void overlayColor(LowResImage&, const CGColorComponents&);

}
