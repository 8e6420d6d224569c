#include "ImageSurface.h"

#include <runtime/ClassBuilder.h>

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace {

int pixelsFor(double points, double scale)
{
    if (!(points > 0))
        return 0;
    double pixels = std::ceil(points * scale - 1e-9);
    // Larger than cairo takes; cairo then refuses the size and the caller gets null.
    if (pixels > 1e6)
        return 1 << 20;
    return static_cast<int>(pixels);
}

double sanitisedScale(double scale) { return scale > 0 && std::isfinite(scale) ? scale : 1; }

std::uint64_t nextImageVersion()
{
    static std::uint64_t last = 0;
    return ++last;
}

}

Class CGImage::staticClass()
{
    static Class cls = rt::ClassBuilder<CGImage>("CGImage", Object::staticClass()).build();
    return cls;
}

Ref<CGImage> CGImage::create(CGSize size, double scale, bool opaque)
{
    scale = sanitisedScale(scale);
    CGSize points { size.width > 0 ? size.width : 0, size.height > 0 ? size.height : 0 };
    int width = pixelsFor(points.width, scale);
    int height = pixelsFor(points.height, scale);
    cairo_surface_t* surface = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return make<CGImage>(surface, points, scale);
}

CGImage::CGImage(_cairo_surface* surface, CGSize size, double scale)
    : m_surface(surface)
    , m_size(size)
    , m_scale(scale)
    , m_version(nextImageVersion())
{
}

CGImage::~CGImage() { cairo_surface_destroy(m_surface); }

int CGImage::pixelWidth() const { return cairo_image_surface_get_width(m_surface); }
int CGImage::pixelHeight() const { return cairo_image_surface_get_height(m_surface); }
bool CGImage::isOpaque() const { return cairo_image_surface_get_format(m_surface) == CAIRO_FORMAT_RGB24; }
int CGImage::bytesPerRow() const { return cairo_image_surface_get_stride(m_surface); }

std::uint32_t CGImage::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return 0;
    cairo_surface_flush(m_surface);
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + static_cast<std::size_t>(y) * bytesPerRow();
    std::uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, sizeof pixel);
    return isOpaque() ? (pixel | 0xff000000u) : pixel;
}

cairo_surface_t* quartz::surfaceOf(const CGImage& image) { return image.m_surface; }

std::uint64_t quartz::imageVersion(const CGImage& image) { return image.m_version; }

void quartz::markImageChanged(const CGImage& image) { image.m_version = nextImageVersion(); }

Ref<CGImage> quartz::adoptSurface(cairo_surface_t* surface, double scale)
{
    if (!surface)
        return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    scale = sanitisedScale(scale);
    CGSize points { cairo_image_surface_get_width(surface) / scale, cairo_image_surface_get_height(surface) / scale };
    return make<CGImage>(surface, points, scale);
}
