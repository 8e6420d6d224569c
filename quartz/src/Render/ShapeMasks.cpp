#include "ShapeMasks.h"

#include "LayerPainting.h"
#include "SystemSymbolPaths.h"

#include <cmath>
#include <list>
#include <string>

namespace quartz::render {

namespace {

    constexpr std::size_t budget = 16u << 20;
    constexpr double largestSide = 4096;

    enum class Shape { RoundedRect, Symbol };

    struct Key {
        Shape shape;
        std::string symbol;
        // Sizes and positions within a pixel, in sixteenths of a device pixel.
        long width;
        long height;
        long radius;
        long phaseX;
        long phaseY;

        bool operator==(const Key&) const = default;
    };

    class Cache {
    public:
        ~Cache() { clear(); }

        cairo_surface_t* find(const Key& key)
        {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->key == key) {
                    m_entries.splice(m_entries.begin(), m_entries, it);
                    return it->surface;
                }
            }
            return nullptr;
        }

        cairo_surface_t* insert(Key key, cairo_surface_t* surface)
        {
            m_entries.push_front({ std::move(key), surface });
            m_bytes += bytesOf(surface);
            while (m_bytes > budget && m_entries.size() > 1) {
                m_bytes -= bytesOf(m_entries.back().surface);
                cairo_surface_destroy(m_entries.back().surface);
                m_entries.pop_back();
            }
            return surface;
        }

        void clear()
        {
            for (Entry& entry : m_entries)
                cairo_surface_destroy(entry.surface);
            m_entries.clear();
            m_bytes = 0;
        }

        std::size_t size() const { return m_entries.size(); }

    private:
        struct Entry {
            Key key;
            cairo_surface_t* surface;
        };
        static std::size_t bytesOf(cairo_surface_t* surface)
        {
            return static_cast<std::size_t>(cairo_image_surface_get_stride(surface))
                * static_cast<std::size_t>(cairo_image_surface_get_height(surface));
        }

        std::list<Entry> m_entries;
        std::size_t m_bytes { 0 };
    };

    Cache& cache()
    {
        // Never destroyed: the teardown at exit empties it, and a static object would be
        // destroyed before that teardown runs, leaving it to walk a dead list.
        static Cache* shared = new Cache;
        return *shared;
    }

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
        if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || std::abs(m.xx - m.yy) > 1e-9 * m.xx)
            return false;
        CGRect rect = CGRectStandardize(user);
        double x = m.xx * rect.origin.x + m.x0;
        double y = m.yy * rect.origin.y + m.y0;
        placement.width = rect.size.width * m.xx;
        placement.height = rect.size.height * m.yy;
        placement.scale = m.xx;
        if (!(placement.width > 0) || !(placement.height > 0) || placement.width > largestSide || placement.height > largestSide
            || !(std::abs(x) < 1e7) || !(std::abs(y) < 1e7))
            return false;
        double wholeX = std::floor(x), wholeY = std::floor(y);
        placement.phaseX = std::lround((x - wholeX) * 16);
        placement.phaseY = std::lround((y - wholeY) * 16);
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

    // A fresh mask for the placement, and a context on it whose origin is the shape's corner.
    cairo_surface_t* makeMask(const Placement& placement, cairo_t*& cr)
    {
        int width = static_cast<int>(std::ceil(placement.phaseX / 16.0 + placement.width));
        int height = static_cast<int>(std::ceil(placement.phaseY / 16.0 + placement.height));
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            return nullptr;
        }
        cr = cairo_create(mask);
        cairo_translate(cr, placement.phaseX / 16.0, placement.phaseY / 16.0);
        return mask;
    }

}

bool roundedRectMask(cairo_t* cr, const CGRect& rect, double radius, PlacedMask& placed)
{
    Placement placement;
    if (!place(cr, rect, placement))
        return false;
    double deviceRadius = effectiveCornerRadius(rect, radius) * placement.scale;
    Key key { Shape::RoundedRect, {}, std::lround(placement.width * 16), std::lround(placement.height * 16), std::lround(deviceRadius * 16),
        placement.phaseX, placement.phaseY };
    cairo_surface_t* mask = cache().find(key);
    if (!mask) {
        cairo_t* maskContext = nullptr;
        mask = makeMask(placement, maskContext);
        if (!mask)
            return false;
        addRoundedRectPath(maskContext, { {}, { placement.width, placement.height } }, deviceRadius);
        cairo_fill(maskContext);
        cairo_destroy(maskContext);
        cairo_surface_flush(mask);
        cache().insert(std::move(key), mask);
    }
    placed = { mask, placement.x, placement.y, static_cast<int>(std::ceil(deviceRadius + placement.phaseY / 16.0)) + 1 };
    return true;
}

bool symbolMask(cairo_t* cr, std::string_view name, const CGRect& square, PlacedMask& placed)
{
    Placement placement;
    if (!hasSystemSymbolPath(name) || !place(cr, square, placement))
        return false;
    long side = std::lround(placement.width * 16);
    Key key { Shape::Symbol, std::string(name), side, side, 0, placement.phaseX, placement.phaseY };
    cairo_surface_t* mask = cache().find(key);
    if (!mask) {
        cairo_t* maskContext = nullptr;
        mask = makeMask(placement, maskContext);
        if (!mask)
            return false;
        cairo_scale(maskContext, placement.width, placement.width);
        drawSystemSymbolCoverage(maskContext, name);
        cairo_destroy(maskContext);
        cairo_surface_flush(mask);
        cache().insert(std::move(key), mask);
    }
    placed = { mask, placement.x, placement.y };
    return true;
}

void paintWithMask(cairo_t* cr, const PlacedMask& mask)
{
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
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
    throughMask(0, 0, width, rows);
    throughMask(0, height - rows, width, rows);
    throughMask(0, rows, 1, height - 2 * rows);
    throughMask(width - 1, rows, 1, height - 2 * rows);
    cairo_rectangle(cr, mask.x + 1, mask.y + rows, width - 2, height - 2 * rows);
    cairo_fill(cr);
    cairo_set_matrix(cr, &user);
}

std::size_t shapeMaskCount() { return cache().size(); }
void clearShapeMasks() { cache().clear(); }

}
