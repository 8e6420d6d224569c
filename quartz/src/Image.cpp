#include "CairoHandles.h"
#include "ImageSurface.h"
#include "PackedPixels.h"
#include "PictureBuffers.h"

#include <quartz/Clock.h>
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

// How many large images stay decoded, the most recently drawn or made: enough for the
// framebuffer, the wallpaper and the pictures a switch draws from, so that no frame of it
// waits for a decode.
constexpr std::size_t decodedLargeImages = 4;
// How many more may wait decoded for the clock's idle time to be packed. Should the clock
// never be idle (an animation that runs on and on while swipes come one after another), the
// next image made beyond them packs the oldest at once, so that memory stays bounded.
constexpr std::size_t imagesWaitingForIdle = 4;
// Icons and pictures of a similar size: one alone is not worth a decode, but a record keeps
// one for every application, and hundreds of them add up to more than the screenshots
// packed. The most recent ones stay decoded: a home screen page (its grid and the dock) and
// the router's cells; the rest are packed like large pictures. (Sixty-four held 4 MiB more
// over three hundred applications, for icons no frame was drawing.) Smaller images than these
// (a glyph, a control's picture) stay as they are.
constexpr std::size_t smallPictureBytes = 64 * 1024;
constexpr std::size_t decodedSmallImages = 32;
constexpr std::size_t smallImagesWaitingForIdle = 64;

}

namespace quartz {

// The decoded images of one kind of size in order of use, most recent first, and the packing
// of those that fell out of the most recent few.
struct ResidencyList {
    const std::size_t kept;
    const std::size_t waiting;
    const CGImage* newest { nullptr };
    const CGImage* oldest { nullptr };
    std::size_t count { 0 };
    bool packingScheduled { false };
};

class ImageResidency {
public:
    // The list an image of its size is kept in; null for an image too small to be packed.
    static ResidencyList* listOf(const CGImage& image)
    {
        std::size_t bytes = static_cast<std::size_t>(image.m_bytesPerRow) * static_cast<std::size_t>(image.m_pixelHeight);
        if (bytes >= largePictureBytes)
            return &s_large;
        return bytes >= smallPictureBytes ? &s_small : nullptr;
    }

    static void use(const CGImage& image)
    {
        ResidencyList* list = listOf(image);
        if (!list)
            return;
        unlink(image);
        image.m_older = list->newest;
        if (list->newest)
            list->newest->m_newer = &image;
        list->newest = &image;
        if (!list->oldest)
            list->oldest = &image;
        image.m_listed = true;
        ++list->count;
        if (list->count > list->kept)
            schedulePacking(*list);
    }

    // Packing waits for the clock's idle time, after the frames that are about to draw the
    // picture just made or decoded: compressing a full-screen picture costs more than drawing
    // one, and a swipe's begin or a frame must not pay for one that is no longer needed.
    static void schedulePacking(ResidencyList& list)
    {
        if (list.packingScheduled)
            return;
        list.packingScheduled = true;
        CAClock::shared().scheduleWhenIdle([&list] {
            list.packingScheduled = false;
            packIdle(list, list.kept);
        });
    }

    // A new image: should too many wait for an idle moment that does not come, the oldest are
    // packed now.
    static void made(const CGImage& image)
    {
        use(image);
        ResidencyList* list = listOf(image);
        if (list && list->count > list->kept + list->waiting)
            packIdle(*list, list->kept + list->waiting);
    }

    static void unlink(const CGImage& image)
    {
        if (!image.m_listed)
            return;
        ResidencyList& list = *listOf(image);
        if (image.m_newer)
            image.m_newer->m_older = image.m_older;
        else
            list.newest = image.m_older;
        if (image.m_older)
            image.m_older->m_newer = image.m_newer;
        else
            list.oldest = image.m_newer;
        image.m_newer = image.m_older = nullptr;
        image.m_listed = false;
        --list.count;
    }

    // Compresses the least recently used images of the list beyond the most recent `kept`. An
    // image whose surface someone else holds a reference to (a context drawing into it, a
    // pattern being painted) is left decoded and keeps its place.
    static void packIdle(ResidencyList& list, std::size_t kept)
    {
        const CGImage* image = list.oldest;
        std::size_t decoded = list.count;
        while (image && decoded > kept) {
            const CGImage* newer = image->m_newer;
            if (cairo_surface_get_reference_count(image->m_surface.get()) == 1 && pack(*image))
                --decoded;
            image = newer;
        }
    }

    static void packIdle()
    {
        packIdle(s_large, s_large.kept);
        packIdle(s_small, s_small.kept);
    }

    static bool pack(const CGImage& image)
    {
        cairo_surface_flush(image.m_surface.get());
        const unsigned char* data = cairo_image_surface_get_data(image.m_surface.get());
        if (!data)
            return false;
        std::unique_ptr<PackedPixels> packed = PackedPixels::pack(data, image.m_pixelWidth, image.m_pixelHeight, image.m_bytesPerRow);
        if (!packed)
            return false;
        unlink(image);
        image.m_surface.reset();
        image.m_compressed = std::move(packed);
        ++s_counts.packed;
        return true;
    }

    // Decodes the pixels into a new surface. On failure (no memory) the image keeps its
    // compressed pixels, and gets cairo's surface in an error state to draw from, which draws
    // nothing.
    static void unpack(const CGImage& image)
    {
        ++s_counts.decoded;
        cairo_format_t format = image.m_opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        // Every byte is written below, so the buffer need not be cleared first. Without one, cairo
        // is asked for its own, which hands back a surface in an error state when it has none.
        cairo_surface_t* surface = createPictureSurface(format, image.m_pixelWidth, image.m_pixelHeight, false).release();
        if (!surface)
            surface = cairo_image_surface_create(format, image.m_pixelWidth, image.m_pixelHeight);
        unsigned char* data = cairo_image_surface_get_data(surface);
        std::size_t size = static_cast<std::size_t>(image.m_bytesPerRow) * static_cast<std::size_t>(image.m_pixelHeight);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || !data
            || cairo_image_surface_get_stride(surface) != image.m_bytesPerRow) {
            image.m_surface.reset(surface);
            return;
        }
        if (!image.m_compressed->unpack(data, image.m_pixelWidth, image.m_pixelHeight, image.m_bytesPerRow))
            std::memset(data, 0, size);
        cairo_surface_mark_dirty(surface);
        image.m_surface.reset(surface);
        image.m_compressed.reset();
    }

    static ImageResidencyCounts counts() { return s_counts; }

    static void copyPixels(const CGImage& image)
    {
        cairo_surface_t* shared = image.decodedSurface();
        if (cairo_surface_get_reference_count(shared) <= 1)
            return;
        cairo_surface_flush(shared);
        SurfaceHandle copy = createPictureSurface(cairo_image_surface_get_format(shared), image.m_pixelWidth, image.m_pixelHeight, false);
        // No memory for a copy: the picture goes on sharing, as it cannot be kept apart.
        if (!copy || cairo_image_surface_get_stride(copy.get()) != image.m_bytesPerRow)
            return;
        std::memcpy(cairo_image_surface_get_data(copy.get()), cairo_image_surface_get_data(shared),
            static_cast<std::size_t>(image.m_bytesPerRow) * static_cast<std::size_t>(image.m_pixelHeight));
        cairo_surface_mark_dirty(copy.get());
        image.m_surface.reset(copy.release());
    }

private:
    static inline ResidencyList s_large { decodedLargeImages, imagesWaitingForIdle };
    static inline ResidencyList s_small { decodedSmallImages, smallImagesWaitingForIdle };
    static inline ImageResidencyCounts s_counts {};
};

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
    quartz::SurfaceHandle surface = quartz::createPictureSurface(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height, true);
    if (!surface)
        return nullptr;
    return make<CGImage>(surface.release(), points, scale);
}

Ref<CGImage> CGImage::createWithPixels(int pixelWidth, int pixelHeight, double scale, bool opaque, const std::uint32_t* pixels)
{
    if (!pixels || pixelWidth <= 0 || pixelHeight <= 0)
        return nullptr;
    scale = sanitisedScale(scale);
    // Rows are copied whole below; only padding at their ends, were there any, needs clearing.
    quartz::SurfaceHandle surface = quartz::createPictureSurface(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight,
        cairo_format_stride_for_width(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixelWidth) != pixelWidth * 4);
    if (!surface)
        return nullptr;
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    for (int y = 0; y < pixelHeight; ++y)
        std::memcpy(data + static_cast<std::size_t>(y) * stride,
            pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixelWidth), static_cast<std::size_t>(pixelWidth) * 4);
    cairo_surface_mark_dirty(surface.get());
    return make<CGImage>(surface.release(), CGSize { pixelWidth / scale, pixelHeight / scale }, scale);
}

void CGImage::prepareBuffer(CGSize size, double scale)
{
    scale = sanitisedScale(scale);
    // Opaque and translucent pictures of a size take buffers of the same size.
    quartz::preparePictureBuffer(CAIRO_FORMAT_ARGB32, pixelsFor(size.width, scale), pixelsFor(size.height, scale));
}

CGImage::CGImage(_cairo_surface* surface, CGSize size, double scale)
    : m_surface(surface)
    , m_pixelWidth(cairo_image_surface_get_width(surface))
    , m_pixelHeight(cairo_image_surface_get_height(surface))
    , m_bytesPerRow(cairo_image_surface_get_stride(surface))
    , m_opaque(cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24)
    , m_size(size)
    , m_scale(scale)
    , m_version(nextImageVersion())
{
    // A new image counts as used, and older ones may be put away once the clock is idle.
    quartz::ImageResidency::made(*this);
}

void CGImage::SurfaceRelease::operator()(_cairo_surface* surface) const { cairo_surface_destroy(surface); }

CGImage::~CGImage() { quartz::ImageResidency::unlink(*this); }

int CGImage::pixelWidth() const { return m_pixelWidth; }
int CGImage::pixelHeight() const { return m_pixelHeight; }
bool CGImage::isOpaque() const { return m_opaque; }
int CGImage::bytesPerRow() const { return m_bytesPerRow; }

_cairo_surface* CGImage::decodedSurface() const
{
    if (!m_surface)
        quartz::ImageResidency::unpack(*this);
    quartz::ImageResidency::use(*this);
    return m_surface.get();
}

std::uint32_t CGImage::pixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return 0;
    cairo_surface_t* surface = decodedSurface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data)
        return 0;
    const unsigned char* row = data + static_cast<std::size_t>(y) * bytesPerRow();
    std::uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, sizeof pixel);
    return isOpaque() ? (pixel | 0xff000000u) : pixel;
}

const std::uint8_t* CGImage::pixelData() const
{
    cairo_surface_t* surface = decodedSurface();
    cairo_surface_flush(surface);
    return cairo_image_surface_get_data(surface);
}

std::size_t CGImage::residentBytes() const
{
    if (m_compressed)
        return m_compressed->residentBytes();
    return static_cast<std::size_t>(m_bytesPerRow) * static_cast<std::size_t>(m_pixelHeight);
}

bool CGImage::isCompressed() const { return m_compressed != nullptr; }

cairo_surface_t* quartz::surfaceOf(const CGImage& image) { return image.decodedSurface(); }

std::uint64_t quartz::imageVersion(const CGImage& image) { return image.m_version; }

void quartz::markImageChanged(const CGImage& image) { image.m_version = nextImageVersion(); }

void quartz::packIdleImages() { ImageResidency::packIdle(); }

quartz::ImageResidencyCounts quartz::imageResidencyCounts() { return ImageResidency::counts(); }

void quartz::takeOwnPixels(const CGImage& image) { ImageResidency::copyPixels(image); }

Ref<CGImage> quartz::adoptSurface(cairo_surface_t* surface, double scale)
{
    SurfaceHandle owned(surface);
    if (!owned)
        return nullptr;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    scale = sanitisedScale(scale);
    CGSize points { cairo_image_surface_get_width(surface) / scale, cairo_image_surface_get_height(surface) / scale };
    return make<CGImage>(owned.release(), points, scale);
}
