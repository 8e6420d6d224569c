#pragma once

// The buffers one compositor draws its large surfaces in: the groups of translucent subtrees,
// the pictures and blurs it keeps, and the buffers a backdrop flattens and stretches into. A
// frame makes and gives up such surfaces at sizes that change from frame to frame (the router's
// group grows with its scale); taken from the heap, their holes were seldom the right size for
// the next ones, and the heap kept them all. Here every buffer is a mapping of its own, sized
// up to one of eight steps per doubling, so that a slightly larger surface the next frame
// takes the same buffer again, its pages already in place, and one that outgrows every idle
// buffer takes the largest of them grown. A buffer given up waits for the next surface that
// fits it; the idle ones are bounded, and those no frame took for a while go back to the
// system.
//
//     SurfaceHandle group = caches.pool.surface(CAIRO_FORMAT_ARGB32, width, height);
//     // ... draw into it; its buffer comes back to the pool when cairo lets go of it ...
//     caches.pool.endFrame();
//
// A surface's pixels are not cleared: whoever needs them blank clears them. Surfaces may
// outlive the pool (a pattern someone still holds); their buffers then go straight back to the
// system. Not for use from more than one thread.

#include "../CairoHandles.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quartz::render {

class SurfacePool {
public:
    // Below this a surface comes from cairo as usual: small blocks fit the heap's holes.
    static constexpr std::size_t smallestBytes = 256 * 1024;
    // How many frames an idle buffer may wait unused: five seconds of a 120 Hz display, so that
    // one swipe's buffers are there for the next, as the heap's would be.
    static constexpr std::uint64_t framesKeptIdle = 600;

    // At most `idleLimit` bytes of buffers wait idle.
    explicit SurfacePool(std::size_t idleLimit);
    ~SurfacePool();
    SurfacePool(const SurfacePool&) = delete;
    SurfacePool& operator=(const SurfacePool&) = delete;

    // An image surface of the size in a pooled buffer (its pixels as the last user left them),
    // or one cairo makes (cleared) below the pool's smallest size or when no mapping can be had.
    // Empty when neither can be made.
    SurfaceHandle surface(cairo_format_t, int width, int height);
    // Whether the surface's pixels are in one of this pool's buffers.
    bool holds(cairo_surface_t*) const;

    // Once a frame is over: buffers idle for longer than the pool keeps them go back.
    void endFrame();
    // Gives every idle buffer back, for an owner that draws again only now and then.
    void releaseIdle();

    // Bytes of the buffers in use, of those idle, and the most held at once (both together).
    std::size_t bytesInUse() const;
    std::size_t idleBytes() const;
    std::size_t peakBytes() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

}
