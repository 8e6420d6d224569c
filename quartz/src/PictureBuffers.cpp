#include "PictureBuffers.h"

#include <quartz/Clock.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quartz {

namespace {

    constexpr std::size_t spareBuffersKept = 2;
    // cairo's own limit on a side.
    constexpr int largestSide = 32767;

    struct Buffer {
        void* pages;
        std::size_t bytes;
        // Every byte zero: a picture that must start blank takes it as it is.
        bool blank { false };
    };

    // Oldest first. Never destroyed: surfaces may still be given up while the process exits.
    std::vector<Buffer>& spares()
    {
        static auto* kept = new std::vector<Buffer>;
        return *kept;
    }

    const cairo_user_data_key_t bufferKey {};

    std::size_t roundToPages(std::size_t bytes)
    {
        static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        return (bytes + page - 1) / page * page;
    }

    bool s_blankingScheduled = false;

    // Clears the spares that still hold a picture, so that the next blank picture (a snapshot
    // at a swipe's begin) need not clear its buffer while the swipe waits.
    void blankSpares()
    {
        s_blankingScheduled = false;
        for (Buffer& spare : spares()) {
            if (!spare.blank) {
                std::memset(spare.pages, 0, spare.bytes);
                spare.blank = true;
            }
        }
    }

    // Keeps the buffer aside, in place of the oldest spare when there are enough already; one
    // that still holds a picture is cleared on the clock's idle time.
    void keepAside(const Buffer& buffer)
    {
        std::vector<Buffer>& kept = spares();
        if (kept.size() >= spareBuffersKept) {
            munmap(kept.front().pages, kept.front().bytes);
            kept.erase(kept.begin());
        }
        kept.push_back(buffer);
        if (!buffer.blank && !s_blankingScheduled) {
            s_blankingScheduled = true;
            CAClock::shared().scheduleWhenIdle(blankSpares);
        }
    }

    // Runs when cairo lets go of a surface made here.
    void giveBack(void* closure)
    {
        Buffer* buffer = static_cast<Buffer*>(closure);
        keepAside(*buffer);
        delete buffer;
    }

    // The bytes of the buffer a picture of the size takes, or 0 when it is not a large one.
    std::size_t largeBufferBytes(cairo_format_t format, int width, int height)
    {
        int stride = cairo_format_stride_for_width(format, width);
        if (width <= 0 || height <= 0 || width > largestSide || height > largestSide || stride <= 0)
            return 0;
        std::size_t pixelBytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
        return pixelBytes < largePictureBytes ? 0 : pixelBytes;
    }

}

SurfaceHandle createPictureSurface(cairo_format_t format, int width, int height, bool clear)
{
    std::size_t pixelBytes = largeBufferBytes(format, width, height);
    if (!pixelBytes)
        return createImageSurface(format, width, height);
    int stride = cairo_format_stride_for_width(format, width);

    Buffer buffer { nullptr, roundToPages(pixelBytes) };
    std::vector<Buffer>& kept = spares();
    auto fits = [&](const Buffer& candidate) { return candidate.bytes == buffer.bytes; };
    // A picture that must start blank takes a blank spare first, one that writes every byte
    // itself (a decode) one that is not, each the most recent of them.
    auto spare
        = std::find_if(kept.rbegin(), kept.rend(), [&](const Buffer& candidate) { return fits(candidate) && candidate.blank == clear; });
    if (spare == kept.rend())
        spare = std::find_if(kept.rbegin(), kept.rend(), fits);
    if (spare != kept.rend()) {
        buffer = *spare;
        kept.erase(std::next(spare).base());
        if (clear && !buffer.blank)
            std::memset(buffer.pages, 0, pixelBytes);
        buffer.blank = false;
    } else {
        // Fresh pages read zero.
        buffer.pages = mmap(nullptr, buffer.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (buffer.pages == MAP_FAILED)
            return {};
    }
    SurfaceHandle surface(cairo_image_surface_create_for_data(static_cast<unsigned char*>(buffer.pages), format, width, height, stride));
    auto* owned = new Buffer(buffer);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(surface.get(), &bufferKey, owned, giveBack) != CAIRO_STATUS_SUCCESS) {
        surface.reset();
        munmap(buffer.pages, buffer.bytes);
        delete owned;
        return {};
    }
    return surface;
}

void preparePictureBuffer(cairo_format_t format, int width, int height)
{
    std::size_t pixelBytes = largeBufferBytes(format, width, height);
    if (!pixelBytes)
        return;
    Buffer buffer { nullptr, roundToPages(pixelBytes) };
    std::vector<Buffer>& kept = spares();
    auto spare = std::find_if(kept.begin(), kept.end(), [&](const Buffer& candidate) { return candidate.bytes == buffer.bytes; });
    if (spare != kept.end()) {
        // One that held a picture is cleared now rather than at the next idle moment: the
        // caller prepares while nothing waits on it.
        if (!spare->blank) {
            std::memset(spare->pages, 0, spare->bytes);
            spare->blank = true;
        }
        return;
    }
    buffer.pages = mmap(nullptr, buffer.bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer.pages == MAP_FAILED)
        return;
    // Writing every page brings it in now; they read zero all the same.
    std::memset(buffer.pages, 0, buffer.bytes);
    buffer.blank = true;
    keepAside(buffer);
}

std::size_t sparePictureBufferCount() { return spares().size(); }

}
