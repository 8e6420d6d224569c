#include "ShapeMasks.h"

#include "LayerPainting.h"
#include "Signature.h"
#include "SystemSymbolPaths.h"

#include <cmath>
#include <string>

namespace quartz::render {

namespace {

    // In device pixels. An A8 mask of 4096 by 4096 takes 16 MiB, the whole budget, so larger
    // shapes are refused and left to the caller to draw.
    constexpr double largestSide = 4096;

    using Key = ShapeMaskKey;
    using Shape = ShapeMaskKey::Shape;

    // Where the user rectangle lies in device pixels under an upright transform with one scale:
    // its whole-pixel corner, its position within that pixel in sixteenths, its size in device
    // pixels and the scale.
    struct Placement {
        int x, y;
        long phaseX, phaseY;
        double width, height, scale;
    };

    bool place(cairo_t* cr, const CGRect& user, Placement& placement)
    {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // Turns away rotation, skew, mirroring and a zero or NaN horizontal scale. The tolerance
        // is relative, so it means the same at every scale.
        if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || std::abs(m.xx - m.yy) > 1e-9 * m.xx)
            return false;
        CGRect rect = CGRectStandardize(user);
        double x = m.xx * rect.origin.x + m.x0;
        double y = m.yy * rect.origin.y + m.y0;
        placement.width = rect.size.width * m.xx;
        placement.height = rect.size.height * m.yy;
        placement.scale = m.xx;
        // The negated comparisons refuse NaN as well. The 1e7 limit keeps the corner well within
        // an int for the casts below.
        if (!(placement.width > 0) || !(placement.height > 0) || placement.width > largestSide || placement.height > largestSide
            || !(std::abs(x) < 1e7) || !(std::abs(y) < 1e7))
            return false;
        double wholeX = std::floor(x), wholeY = std::floor(y);
        placement.phaseX = std::lround((x - wholeX) * 16);
        placement.phaseY = std::lround((y - wholeY) * 16);
        // A fraction close to one rounds up to a full pixel: x = 10.98 gives lround(15.68) = 16,
        // which becomes position 0 in pixel 11. This keeps the positions within 0 to 15.
        if (placement.phaseX == 16) {
            placement.phaseX = 0;
            wholeX += 1;
        }
        if (placement.phaseY == 16) {
            placement.phaseY = 0;
            wholeY += 1;
        }
        placement.x = static_cast<int>(wholeX);
        placement.y = static_cast<int>(wholeY);
        return true;
    }

    // The mask found under the key, or the one made by `make` (a fresh mask, or empty on
    // failure): kept under the key, or when `scaling` made for the drawing alone and lent to
    // `placed`. A scaling shape never takes a kept mask: the key holds its size to a sixteenth
    // of a pixel, and a mask made at rest for a size a little off would make the frame's
    // pixels depend on what was drawn before. Null on failure.
    template<typename Make> cairo_surface_t* findOrMake(ShapeMaskCache& cache, Key&& key, bool scaling, PlacedMask& placed, Make&& make)
    {
        if (!scaling) {
            if (SurfaceHandle* found = cache.find(key))
                return found->get();
        }
        SurfaceHandle made = make();
        if (!made)
            return nullptr;
        if (scaling) {
            placed.ownMask = std::move(made);
            return placed.ownMask.get();
        }
        return cache.insert(std::move(key), std::move(made)).get();
    }

    // A fresh mask for the placement, and a context on it whose origin is the shape's corner.
    SurfaceHandle makeMask(const Placement& placement, ContextHandle& cr)
    {
        // Room for the shift as well as the shape: position 12 and width 10.5 give 0.75 + 10.5 =
        // 11.25, hence 12 pixels.
        int width = static_cast<int>(std::ceil(placement.phaseX / 16.0 + placement.width));
        int height = static_cast<int>(std::ceil(placement.phaseY / 16.0 + placement.height));
        SurfaceHandle mask = createImageSurface(CAIRO_FORMAT_A8, width, height);
        if (!mask)
            return mask;
        // A new cairo context has an opaque black source, so what is filled here is written as
        // full coverage.
        cr.reset(cairo_create(mask.get()));
        cairo_translate(cr.get(), placement.phaseX / 16.0, placement.phaseY / 16.0);
        return mask;
    }

}

bool roundedRectMask(ShapeMaskCache& cache, cairo_t* cr, const CGRect& rect, double radius, bool scaling, PlacedMask& placed)
{
    Placement placement;
    if (!place(cr, rect, placement))
        return false;
    double deviceRadius = effectiveCornerRadius(rect, radius) * placement.scale;
    Key key { Shape::RoundedRect, {}, std::lround(placement.width * 16), std::lround(placement.height * 16), std::lround(deviceRadius * 16),
        placement.phaseX, placement.phaseY };
    cairo_surface_t* mask = findOrMake(cache, std::move(key), scaling, placed, [&] {
        ContextHandle maskContext;
        SurfaceHandle made = makeMask(placement, maskContext);
        if (!made)
            return made;
        addRoundedRectPath(maskContext.get(), { {}, { placement.width, placement.height } }, deviceRadius);
        cairo_fill(maskContext.get());
        maskContext.reset();
        cairo_surface_flush(made.get());
        return made;
    });
    if (!mask)
        return false;
    placed.surface = mask;
    placed.x = placement.x;
    placed.y = placement.y;
    placed.cornerRows = static_cast<int>(std::ceil(deviceRadius + placement.phaseY / 16.0)) + 1;
    return true;
}

bool symbolMask(ShapeMaskCache& cache, cairo_t* cr, std::string_view name, const CGRect& square, bool scaling, PlacedMask& placed)
{
    Placement placement;
    if (!hasSystemSymbolPath(name) || !place(cr, square, placement))
        return false;
    long side = std::lround(placement.width * 16);
    Key key { Shape::Symbol, std::string(name), side, side, 0, placement.phaseX, placement.phaseY };
    cairo_surface_t* mask = findOrMake(cache, std::move(key), scaling, placed, [&] {
        ContextHandle maskContext;
        SurfaceHandle made = makeMask(placement, maskContext);
        if (!made)
            return made;
        cairo_scale(maskContext.get(), placement.width, placement.width);
        drawSystemSymbolCoverage(maskContext.get(), name);
        maskContext.reset();
        cairo_surface_flush(made.get());
        return made;
    });
    if (!mask)
        return false;
    placed.surface = mask;
    placed.x = placement.x;
    placed.y = placement.y;
    placed.cornerRows = 0;
    return true;
}

// The context should have no path under construction, since it would be added to the rectangles
// clipped and filled here.
void paintWithMask(cairo_t* cr, const PlacedMask& mask)
{
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    // Only the geometry moves to device pixels. Cairo fixes a source pattern to user space when it
    // is set, so a gradient or image source stays where the caller placed it.
    cairo_identity_matrix(cr);
    int width = cairo_image_surface_get_width(mask.surface);
    int height = cairo_image_surface_get_height(mask.surface);
    int rows = mask.cornerRows;
    // Worth it where the middle is large; small shapes go through the mask whole.
    if (rows == 0 || width < 64 || height - 2 * rows < 32) {
        cairo_mask_surface(cr, mask.surface, mask.x, mask.y);
        cairo_set_matrix(cr, &user);
        return;
    }
    auto throughMask = [&](int x, int y, int w, int h) {
        cairo_save(cr);
        cairo_rectangle(cr, mask.x + x, mask.y + y, w, h);
        cairo_clip(cr);
        cairo_mask_surface(cr, mask.surface, mask.x, mask.y);
        cairo_restore(cr);
    };
    // The pieces meet without overlapping, so a translucent source is not applied twice. For a 200
    // by 100 mask with 10 corner rows, the bands are rows 0 to 9 and 90 to 99, the edge columns
    // are 0 and 199, and the plain fill is 198 by 80. The edge columns need the mask because the
    // sides may cover their pixels only partly.
    throughMask(0, 0, width, rows);
    throughMask(0, height - rows, width, rows);
    throughMask(0, rows, 1, height - 2 * rows);
    throughMask(width - 1, rows, 1, height - 2 * rows);
    cairo_rectangle(cr, mask.x + 1, mask.y + rows, width - 2, height - 2 * rows);
    cairo_fill(cr);
    cairo_set_matrix(cr, &user);
}

std::size_t ShapeMaskKeyHash::operator()(const ShapeMaskKey& key) const
{
    Signature s;
    s.value(key.shape);
    s.text(key.symbol);
    s.value(key.width);
    s.value(key.height);
    s.value(key.radius);
    s.value(key.phaseX);
    s.value(key.phaseY);
    return static_cast<std::size_t>(s.result());
}

}
