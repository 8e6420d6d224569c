#include "ScaledImageCache.h"

#include "../ImageSurface.h"
#include "SurfaceCache.h"

namespace quartz::render {

namespace {

    constexpr std::size_t maximumBytes = 64u << 20;

    struct Key {
        std::uint64_t version;
        int width;
        int height;

        bool operator==(const Key&) const = default;
    };

    using Cache = SurfaceCache<Key, SurfaceHandle, &surfaceBytes>;

    Cache& cache()
    {
        // Never destroyed: the teardown at exit empties it, and a static object would be
        // destroyed before that teardown runs, leaving it to walk a dead list.
        static Cache* shared = new Cache(maximumBytes);
        return *shared;
    }

}

cairo_surface_t* keptScaledCopy(const CGImage& image, int width, int height)
{
    SurfaceHandle* found = cache().find({ imageVersion(image), width, height });
    return found ? found->get() : nullptr;
}

cairo_surface_t* scaledCopy(const CGImage& image, int width, int height)
{
    if (width <= 0 || height <= 0 || image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return nullptr;
    std::uint64_t version = imageVersion(image);
    Key key { version, width, height };
    if (SurfaceHandle* found = cache().find(key))
        return found->get();
    cairo_surface_t* source = surfaceOf(image);
    SurfaceHandle copy = createImageSurface(cairo_image_surface_get_format(source), width, height);
    if (!copy)
        return nullptr;
    ContextHandle cr(cairo_create(copy.get()));
    cairo_scale(cr.get(), static_cast<double>(width) / image.pixelWidth(), static_cast<double>(height) / image.pixelHeight());
    cairo_set_source_surface(cr.get(), source, 0, 0);
    // Enlarging interpolates between the pixels; shrinking averages all of them that fall
    // together.
    bool enlarges = width >= image.pixelWidth() && height >= image.pixelHeight();
    cairo_pattern_set_filter(cairo_get_source(cr.get()), enlarges ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(copy.get());
    return cache().insert(key, std::move(copy)).get();
}

std::size_t scaledImageCacheEntryCount() { return cache().size(); }
std::size_t scaledCopiesMade() { return cache().inserted(); }
void clearScaledImageCache() { cache().clear(); }

}
