#pragma once

// An image: a buffer of pixels with a size in points and a scale (pixels per point), as the
// platform's images have them. The pixels are 32 bits each, premultiplied ARGB, or RGB with
// the alpha byte unused for an image made opaque (opaque snapshots and backdrops are cheaper
// to composite that way).
//
//     Ref<CGImage> icon = CGImage::create(CGSizeMake(60, 60), 3); // 180 by 180 pixels, transparent
//
// The buffer is a cairo image surface; the renderer reaches it through an internal header
// (src/ImageSurface.h), so cairo stays out of every other layer's sight.
//
// Memory: a process keeps many full-screen pictures it rarely draws (a snapshot per
// application), and an icon for each of them. A large image that is not among the few drawn or
// made most recently, and an icon-sized one (64 KiB or more) not among the few dozen most
// recent of its size, is held compressed (LZ4) and decoded again, unchanged, the next time its
// pixels are needed; an image
// that a context is drawing into, or that the renderer holds a reference to, stays decoded.
// The compressing waits for the clock's idle time (see CAClock::scheduleWhenIdle), so that
// neither the making of a picture nor the frames that draw it pay for putting an older one
// away.

#include <quartz/Geometry.h>
#include <runtime/Object.h>

#include <cstddef>
#include <cstdint>
#include <memory>

struct _cairo_surface;
class CGImage;

namespace quartz {
_cairo_surface* surfaceOf(const CGImage&);
std::uint64_t imageVersion(const CGImage&);
void markImageChanged(const CGImage&);
class ImageResidency;
class PackedPixels;
}

class CGImage final : public Object {
public:
    static Class staticClass();

    // A blank image: transparent, or black when opaque. The pixel size is the point size times
    // the scale, rounded up; a size that is negative or not a number counts as 0, and a scale
    // that is not positive counts as 1. Null when the buffer cannot be made (larger than 32767
    // pixels a side, or out of memory).
    static Ref<CGImage> create(CGSize size, double scale, bool opaque = false);
    // An image of the given pixel size holding a copy of the pixels (0xAARRGGBB, premultiplied,
    // row after row without padding; the alpha of an opaque image is ignored). Null for an empty
    // or too large size, or no pixels.
    static Ref<CGImage> createWithPixels(int pixelWidth, int pixelHeight, double scale, bool opaque, const std::uint32_t* pixels);

    // Has a buffer for a large picture of the size ready, its memory in place and blank, for a
    // process that knows the size of the pictures it is about to make (the screen's): the next
    // of them then takes it instead of having its pages brought in one at a time as it is drawn.
    // A buffer of the size kept already is cleared if need be, and no other is made; small
    // pictures need none.
    static void prepareBuffer(CGSize size, double scale);

    // Takes over a reference to a cairo image surface; see src/ImageSurface.h.
    CGImage(_cairo_surface*, CGSize size, double scale);
    ~CGImage() override;

    CGSize size() const { return m_size; }
    double scale() const { return m_scale; }
    int pixelWidth() const;
    int pixelHeight() const;
    bool isOpaque() const;
    int bytesPerRow() const;

    // The pixel as 0xAARRGGBB, premultiplied; in an opaque image AA reads 0xff. Outside the
    // image: 0.
    std::uint32_t pixelAt(int x, int y) const;
    // The pixels as they are kept, row after row, bytesPerRow() apart: each a native 32-bit
    // word 0xAARRGGBB, premultiplied (in an opaque image the AA byte is padding). Valid until
    // the image is next drawn into or released, or another image is made or rendered with.
    const std::uint8_t* pixelData() const;

    // The bytes the pixels take now: the whole buffer while decoded, the compressed form
    // (src/PackedPixels.h) while held compressed.
    std::size_t residentBytes() const;
    // Whether the pixels are held compressed at the moment.
    bool isCompressed() const;

private:
    friend _cairo_surface* quartz::surfaceOf(const CGImage&);
    friend std::uint64_t quartz::imageVersion(const CGImage&);
    friend void quartz::markImageChanged(const CGImage&);
    friend class quartz::ImageResidency;

    // The decoded pixels, for anything that reads or draws them; marks the image as used.
    _cairo_surface* decodedSurface() const;

    struct SurfaceRelease {
        void operator()(_cairo_surface*) const;
    };
    // Null while the pixels are held compressed.
    mutable std::unique_ptr<_cairo_surface, SurfaceRelease> m_surface;
    int m_pixelWidth;
    int m_pixelHeight;
    int m_bytesPerRow;
    bool m_opaque;
    mutable std::unique_ptr<quartz::PackedPixels> m_compressed;
    // Place in the process's list of large decoded images, most recently used first.
    mutable const CGImage* m_newer { nullptr };
    mutable const CGImage* m_older { nullptr };
    mutable bool m_listed { false };
    CGSize m_size;
    double m_scale;
    // Unique in the process for these pixels: a new image and every change of its pixels take
    // a number never used before, so that what the renderer derives from an image (a scaled
    // copy) can be kept as long as the version is the same.
    mutable std::uint64_t m_version;
};
