#pragma once

// Copies of images resampled to the size they are drawn at. An image drawn at another size
// than its own (a snapshot in a card, an icon in a smaller view) is resampled with a good
// filter once; every later frame draws the copy pixel for pixel, which costs a plain copy
// instead of a filtered resampling. The copies are kept while the image's pixels keep their
// version (see CGImage), the least recently used given up first under the compositor's budget.

#include "SurfaceCache.h"

#include <quartz/Image.h>

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace quartz::render {

struct ScaledImageKey {
    std::uint64_t version;
    int width;
    int height;

    bool operator==(const ScaledImageKey&) const = default;
};

struct ScaledImageKeyHash {
    std::size_t operator()(const ScaledImageKey&) const;
};

class ScaledImageCache {
public:
    explicit ScaledImageCache(CacheBudget& budget)
        : m_copies(budget)
    {
    }

    // The image resampled to width by height pixels, borrowed until the next call; null when
    // it cannot be made.
    cairo_surface_t* scaledCopy(const CGImage&, int width, int height);

    // How many copies were ever made.
    std::size_t copiesMade() const { return m_copies.inserted(); }
    std::size_t bytes() const { return m_copies.bytes(); }
    void trim() { m_copies.trim(); }
    void trimUnused(std::size_t room) { m_copies.trimUnused(room); }

private:
    SurfaceCache<ScaledImageKey, SurfaceHandle, &surfaceBytes, ScaledImageKeyHash> m_copies;
};

}
