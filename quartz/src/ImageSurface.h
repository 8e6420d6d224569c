#pragma once

// What the renderer needs of an image beyond its public face: the cairo surface itself.

#include <quartz/Image.h>

#include <cairo.h>

namespace quartz {

// The image's surface, borrowed; draw into it and call cairo_surface_mark_dirty afterwards if
// the drawing bypassed cairo. Whoever changes the pixels also calls markImageChanged, so that
// copies the renderer keeps of the image (scaled for drawing) are made again.
cairo_surface_t* surfaceOf(const CGImage&);

// The version of the image's pixels (see CGImage), and its change.
std::uint64_t imageVersion(const CGImage&);
void markImageChanged(const CGImage&);

// Compresses the images that are not among the most recently drawn or made of their size (see
// CGImage) now. Drawing and making images schedule the same on the clock's idle time; this is
// for what wants it at once (tests, the packing benchmark). Never in the middle of a render.
void packIdleImages();

// How many times since the process started an idle image was packed, and a packed one decoded
// again: for the benchmarks and tests that look at what a path pays.
struct ImageResidencyCounts {
    std::uint64_t packed { 0 };
    std::uint64_t decoded { 0 };
};
ImageResidencyCounts imageResidencyCounts();

// Gives an image that shares its pixels with another (a context's picture) a copy of its own.
void takeOwnPixels(const CGImage&);

// An image around a cairo image surface, taking over the caller's reference; its point size is
// its pixel size divided by the scale. Null (and the reference released) when the surface is
// in an error state or not an image surface.
Ref<CGImage> adoptSurface(cairo_surface_t*, double scale);

}
