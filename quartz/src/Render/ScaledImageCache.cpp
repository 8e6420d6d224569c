/*
 * A lookup by pixel version and size comes first; on a miss cairo paints the image, scaled, into a
 * new surface that the cache keeps and the caller borrows.
 */
#include "ScaledImageCache.h"

#include "../ImageSurface.h"
#include "Pixels.h"
#include "Signature.h"

namespace quartz::render {

std::size_t ScaledImageKeyHash::operator()(const ScaledImageKey& key) const
{
    Signature s;
    s.value(key.version);
    s.value(key.width);
    s.value(key.height);
    return static_cast<std::size_t>(s.result());
}

cairo_surface_t* ScaledImageCache::scaledCopy(const CGImage& image, int width, int height)
{
    // An image without pixels would make the scale factors below divide by zero.
    if (width <= 0 || height <= 0 || image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return nullptr;
    std::uint64_t version = imageVersion(image);
    ScaledImageKey key { version, width, height };
    if (SurfaceHandle* found = m_copies.find(key))
        return found->get();
    cairo_surface_t* source = surfaceOf(image);
    // Room is asked for before the copy is allocated, to limit how much is held at once.
    m_copies.budget().makeRoom(IntRect { 0, 0, width, height }.surfaceBytes());
    SurfaceHandle copy = createImageSurface(cairo_image_surface_get_format(source), width, height);
    if (!copy)
        return nullptr;
    ContextHandle cr(cairo_create(copy.get()));
    // User space becomes the image's pixels: 100 wide drawn at 50 scales by 0.5.
    cairo_scale(cr.get(), static_cast<double>(width) / image.pixelWidth(), static_cast<double>(height) / image.pixelHeight());
    cairo_set_source_surface(cr.get(), source, 0, 0);
    // Enlarging interpolates between the pixels; shrinking averages all of them that fall
    // together.
    bool enlarges = width >= image.pixelWidth() && height >= image.pixelHeight();
    // Growing in one direction only, as 100x100 to 200x50, counts as shrinking.
    cairo_pattern_set_filter(cairo_get_source(cr.get()), enlarges ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    // Without padding, filtering at the borders would blend in transparent pixels and fade the
    // edges.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    cr.reset();
    cairo_surface_flush(copy.get());
    return m_copies.insert(key, std::move(copy)).get();
}

}
