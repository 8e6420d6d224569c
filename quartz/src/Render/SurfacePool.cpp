#include "SurfacePool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <limits>

namespace quartz::render {

namespace {

    std::size_t pageBytes()
    {
        static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return page;
    }

    // The bytes of the buffer a surface of that many bytes takes: one of eight steps per
    // doubling, whole pages.
    std::size_t capacityFor(std::size_t bytes)
    {
        std::size_t step = std::max(pageBytes(), std::bit_floor(bytes) / 8);
        return (bytes + step - 1) / step * step;
    }

    // A buffer may serve a surface down to half its size, so that a small surface does not
    // hold a large buffer's pages.
    bool serves(std::size_t capacity, std::size_t bytes) { return capacity >= bytes && capacity / 2 <= bytes; }

    const cairo_user_data_key_t bufferKey {};

}

struct SurfacePool::Shared {
    struct Buffer {
        void* pages { nullptr };
        std::size_t bytes { 0 };
        std::uint64_t lastUsed { 0 };
    };
    // What a surface's user data holds: its buffer, and the pool it goes back to.
    struct Lease {
        std::weak_ptr<Shared> pool;
        Buffer buffer;
    };

    std::size_t idleLimit;
    std::vector<Buffer> idle;
    std::size_t idleBytes { 0 };
    std::size_t inUseBytes { 0 };
    std::size_t peakBytes { 0 };
    std::uint64_t frame { 1 };

    ~Shared()
    {
        for (const Buffer& buffer : idle)
            munmap(buffer.pages, buffer.bytes);
    }

    // Gives back the idle buffers that waited longest until at most `limit` bytes stay idle.
    void trimIdle(std::size_t limit)
    {
        while (idleBytes > limit && !idle.empty()) {
            auto oldest
                = std::min_element(idle.begin(), idle.end(), [](const Buffer& a, const Buffer& b) { return a.lastUsed < b.lastUsed; });
            idleBytes -= oldest->bytes;
            munmap(oldest->pages, oldest->bytes);
            idle.erase(oldest);
        }
    }

    void giveBack(const Buffer& buffer)
    {
        inUseBytes -= buffer.bytes;
        if (buffer.bytes > idleLimit) {
            munmap(buffer.pages, buffer.bytes);
            return;
        }
        idle.push_back({ buffer.pages, buffer.bytes, frame });
        idleBytes += buffer.bytes;
        trimIdle(idleLimit);
    }

    // Runs when cairo lets go of a surface made on a pooled buffer.
    static void release(void* closure)
    {
        auto* lease = static_cast<Lease*>(closure);
        if (std::shared_ptr<Shared> pool = lease->pool.lock())
            pool->giveBack(lease->buffer);
        else
            munmap(lease->buffer.pages, lease->buffer.bytes);
        delete lease;
    }

    // The idle buffer that serves the surface best (the smallest, the most recently used of
    // equals), taken out of the idle ones; else the largest smaller one, grown in place of its
    // pages (a surface that grows from frame to frame, as the router's group while it springs
    // open, keeps the pages it has); else a new mapping. Null pages when none can be had.
    Buffer take(std::size_t bytes)
    {
        auto best = idle.end(), smaller = idle.end();
        for (auto candidate = idle.begin(); candidate != idle.end(); ++candidate) {
            if (candidate->bytes < bytes) {
                if (smaller == idle.end() || candidate->bytes > smaller->bytes)
                    smaller = candidate;
                continue;
            }
            if (!serves(candidate->bytes, bytes))
                continue;
            if (best == idle.end() || candidate->bytes < best->bytes
                || (candidate->bytes == best->bytes && candidate->lastUsed > best->lastUsed))
                best = candidate;
        }
        Buffer buffer;
        if (best != idle.end()) {
            buffer = *best;
            idleBytes -= buffer.bytes;
            idle.erase(best);
        } else if (smaller != idle.end() && serves(capacityFor(bytes), smaller->bytes)) {
            std::size_t grown = capacityFor(bytes);
            void* pages = mremap(smaller->pages, smaller->bytes, grown, MREMAP_MAYMOVE);
            if (pages == MAP_FAILED)
                return {};
            idleBytes -= smaller->bytes;
            idle.erase(smaller);
            buffer.pages = pages;
            buffer.bytes = grown;
        } else {
            buffer.bytes = capacityFor(bytes);
            // Room for the new pages first, from the buffers that waited longest.
            trimIdle(idleLimit > buffer.bytes ? idleLimit - buffer.bytes : 0);
            void* pages = mmap(nullptr, buffer.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (pages == MAP_FAILED)
                return {};
            buffer.pages = pages;
        }
        inUseBytes += buffer.bytes;
        peakBytes = std::max(peakBytes, inUseBytes + idleBytes);
        return buffer;
    }
};

SurfacePool::SurfacePool(std::size_t idleLimit)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->idleLimit = idleLimit;
}

SurfacePool::~SurfacePool() = default;

SurfaceHandle SurfacePool::surface(cairo_format_t format, int width, int height)
{
    int stride = cairo_format_stride_for_width(format, width);
    if (width <= 0 || height <= 0 || stride <= 0 || height > std::numeric_limits<int>::max() / stride)
        return createImageSurface(format, width, height);
    std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (bytes < smallestBytes)
        return createImageSurface(format, width, height);
    Shared::Buffer buffer = m_shared->take(bytes);
    if (!buffer.pages)
        return createImageSurface(format, width, height);
    SurfaceHandle surface(cairo_image_surface_create_for_data(static_cast<unsigned char*>(buffer.pages), format, width, height, stride));
    auto* lease = new Shared::Lease { m_shared, buffer };
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface.get(), &bufferKey, lease, &Shared::release) != CAIRO_STATUS_SUCCESS) {
        surface.reset();
        Shared::release(lease);
        return createImageSurface(format, width, height);
    }
    return surface;
}

bool SurfacePool::holds(cairo_surface_t* surface) const
{
    auto* lease = static_cast<Shared::Lease*>(cairo_surface_get_user_data(surface, &bufferKey));
    return lease && lease->pool.lock() == m_shared;
}

void SurfacePool::endFrame()
{
    Shared& shared = *m_shared;
    ++shared.frame;
    auto stale = [&](const Shared::Buffer& buffer) { return shared.frame - buffer.lastUsed > framesKeptIdle; };
    for (const Shared::Buffer& buffer : shared.idle) {
        if (stale(buffer)) {
            shared.idleBytes -= buffer.bytes;
            munmap(buffer.pages, buffer.bytes);
        }
    }
    std::erase_if(shared.idle, stale);
}

void SurfacePool::releaseIdle() { m_shared->trimIdle(0); }

std::size_t SurfacePool::bytesInUse() const { return m_shared->inUseBytes; }
std::size_t SurfacePool::idleBytes() const { return m_shared->idleBytes; }
std::size_t SurfacePool::peakBytes() const { return m_shared->peakBytes; }

}
