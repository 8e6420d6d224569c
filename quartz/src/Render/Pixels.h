#pragma once

// Plain views on pixel memory for the parts of the renderer that work on pixels directly (the
// blur pipeline and the compositing of its result), and integer rectangles in device pixels.
//
// Pixels are cairo's: one 32-bit word each, 0xAARRGGBB in the machine's byte order,
// premultiplied. In an opaque buffer (cairo's RGB24) the alpha byte holds anything and reads as
// 0xff.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace quartz::render {

struct IntRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    // The bytes a 32-bit surface of this size takes.
    std::size_t surfaceBytes() const { return isEmpty() ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }

    bool operator==(const IntRect&) const = default;

    IntRect intersection(const IntRect& other) const
    {
        int left = std::max(x, other.x);
        int top = std::max(y, other.y);
        int right = std::min(maxX(), other.maxX());
        int bottom = std::min(maxY(), other.maxY());
        if (right <= left || bottom <= top)
            return {};
        return { left, top, right - left, bottom - top };
    }
};

struct PixelView {
    unsigned char* data { nullptr };
    int stride { 0 };
    int width { 0 };
    int height { 0 };
    bool opaque { false };

    std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride); }
    IntRect bounds() const { return { 0, 0, width, height }; }

    // The pixels of an image surface, flushed so that cairo's pending drawing is in memory.
    // Null data when the surface is not a 32-bit image surface.
    static PixelView of(cairo_surface_t* surface)
    {
        PixelView view;
        if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
            return view;
        cairo_format_t format = cairo_image_surface_get_format(surface);
        if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
            return view;
        cairo_surface_flush(surface);
        view.data = cairo_image_surface_get_data(surface);
        view.stride = cairo_image_surface_get_stride(surface);
        view.width = cairo_image_surface_get_width(surface);
        view.height = cairo_image_surface_get_height(surface);
        view.opaque = format == CAIRO_FORMAT_RGB24;
        return view;
    }
};

// The surface's device offset in whole pixels: the device pixel (x, y) is the surface's pixel
// (x + offsetX, y + offsetY). False when the offset falls between pixels or past any image.
inline bool wholeDeviceOffset(cairo_surface_t* surface, int& offsetX, int& offsetY)
{
    double x, y;
    cairo_surface_get_device_offset(surface, &x, &y);
    if (x != std::floor(x) || y != std::floor(y) || std::abs(x) > 1 << 24 || std::abs(y) > 1 << 24)
        return false;
    offsetX = static_cast<int>(x);
    offsetY = static_cast<int>(y);
    return true;
}

inline constexpr std::uint32_t alphaOf(std::uint32_t pixel) { return pixel >> 24; }

// x / 255, rounded, for x up to 255 * 255.
inline constexpr std::uint32_t divide255(std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

}
