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

#include <quartz/Geometry.h>
#include <runtime/Object.h>

#include <cstdint>

struct _cairo_surface;
class CGImage;

namespace quartz {
_cairo_surface* surfaceOf(const CGImage&);
std::uint64_t imageVersion(const CGImage&);
void markImageChanged(const CGImage&);
}

class CGImage final : public Object {
public:
    static Class staticClass();

    // A blank image: transparent, or black when opaque. The pixel size is the point size times
    // the scale, rounded up; a size that is negative or not a number counts as 0, and a scale
    // that is not positive counts as 1. Null when the buffer cannot be made (larger than 32767
    // pixels a side, or out of memory).
    static Ref<CGImage> create(CGSize size, double scale, bool opaque = false);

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

private:
    friend _cairo_surface* quartz::surfaceOf(const CGImage&);
    friend std::uint64_t quartz::imageVersion(const CGImage&);
    friend void quartz::markImageChanged(const CGImage&);

    _cairo_surface* m_surface;
    CGSize m_size;
    double m_scale;
    // Unique in the process for these pixels: a new image and every change of its pixels take
    // a number never used before, so that what the renderer derives from an image (a scaled
    // copy) can be kept as long as the version is the same.
    mutable std::uint64_t m_version;
};
