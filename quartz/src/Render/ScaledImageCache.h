#pragma once

// Copies of images resampled to the size they are drawn at. An image drawn at another size
// than its own (a snapshot in a card, an icon in a smaller view) is resampled with a good
// filter once; every later frame draws the copy pixel for pixel, which costs a plain copy
// instead of a filtered resampling. The copies are kept while the image's pixels keep their
// version (see CGImage), the least recently used given up first beyond a budget.

#include <quartz/Image.h>

#include <cairo.h>

#include <cstddef>

namespace quartz::render {

// The image resampled to width by height pixels, borrowed until the next call; null when it
// cannot be made.
cairo_surface_t* scaledCopy(const CGImage&, int width, int height);
// The copy if one is kept already, without making one; null otherwise.
cairo_surface_t* keptScaledCopy(const CGImage&, int width, int height);

std::size_t scaledImageCacheEntryCount();
// How many copies were ever made, clearing or not.
std::size_t scaledCopiesMade();
void clearScaledImageCache();

}
