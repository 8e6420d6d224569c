#pragma once

// The pixel buffers of large pictures (a full-screen snapshot takes 11.85 MB). Each lives in a
// memory mapping of its own, so that a buffer given up goes back whole instead of leaving a hole
// in the heap (there, between the long-lived packed forms of idle pictures, such holes added up
// to 124 MiB that the allocator could neither reuse nor give back over three hundred
// applications), and the last few given up are kept aside for the next large picture, which then
// finds its pages in memory instead of faulting fresh ones in one at a time: for a full screen
// some 2900 faults, which took a swipe's begin over thirty applications from about 3 ms to
// about 6 ms. A switch gives up about one full-screen buffer for each it makes (a picture
// packed or released as the new snapshot comes), so two spares are enough to make the faults
// rare, and no more are kept. A spare that held a picture is cleared on the clock's idle time,
// so that a picture that must start blank (a snapshot) finds it so and need not clear it then.
//
//     SurfaceHandle surface = createPictureSurface(CAIRO_FORMAT_ARGB32, 1170, 2532, true);

#include "CairoHandles.h"

#include <cstddef>

namespace quartz {

// Pictures whose buffers are at least this large get such a buffer; the same pictures are held
// compressed once idle (see CGImage).
constexpr std::size_t largePictureBytes = 1024 * 1024;

// An image surface of the size: its pixels all zero when `clear`, left as a previous picture
// had them otherwise (for a caller that writes every byte at once). Smaller pictures get cairo's
// own surface. Empty when the surface cannot be made.
SurfaceHandle createPictureSurface(cairo_format_t, int width, int height, bool clear);

// Puts one buffer for a picture of the size aside, its pages already in memory and blank, unless
// one of that size is kept aside already, which is then cleared if it held a picture: done where
// the size of the pictures to come is known (the screen's) and nothing waits, so that the next
// of them finds its pages ready and blank instead of faulting them in or clearing them while a
// swipe waits.
void preparePictureBuffer(cairo_format_t, int width, int height);

// How many given-up buffers are kept aside now.
std::size_t sparePictureBufferCount();

}
