#include "ScaledImageCache.h"

#include "../ImageSurface.h"

#include <list>

namespace quartz::render {

namespace {

    constexpr std::size_t maximumBytes = 64u << 20;

    struct Entry {
        std::uint64_t version;
        int width;
        int height;
        cairo_surface_t* surface;
    };

    class Cache {
    public:
        ~Cache() { clear(); }

        cairo_surface_t* find(std::uint64_t version, int width, int height)
        {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (it->version == version && it->width == width && it->height == height) {
                    m_entries.splice(m_entries.begin(), m_entries, it);
                    return it->surface;
                }
            }
            return nullptr;
        }

        cairo_surface_t* insert(Entry entry)
        {
            m_entries.push_front(entry);
            m_bytes += bytesOf(entry);
            // The newest copy stays even when it alone is over the budget: it is drawn now.
            while (m_bytes > maximumBytes && m_entries.size() > 1) {
                m_bytes -= bytesOf(m_entries.back());
                cairo_surface_destroy(m_entries.back().surface);
                m_entries.pop_back();
            }
            return entry.surface;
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
        static std::size_t bytesOf(const Entry& entry)
        {
            return static_cast<std::size_t>(cairo_image_surface_get_stride(entry.surface)) * static_cast<std::size_t>(entry.height);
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

}

cairo_surface_t* scaledCopy(const CGImage& image, int width, int height)
{
    if (width <= 0 || height <= 0 || image.pixelWidth() == 0 || image.pixelHeight() == 0)
        return nullptr;
    std::uint64_t version = imageVersion(image);
    if (cairo_surface_t* found = cache().find(version, width, height))
        return found;
    cairo_surface_t* source = surfaceOf(image);
    cairo_surface_t* copy = cairo_image_surface_create(cairo_image_surface_get_format(source), width, height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_scale(cr, static_cast<double>(width) / image.pixelWidth(), static_cast<double>(height) / image.pixelHeight());
    cairo_set_source_surface(cr, source, 0, 0);
    // Enlarging interpolates between the pixels; shrinking averages all of them that fall
    // together.
    bool enlarges = width >= image.pixelWidth() && height >= image.pixelHeight();
    cairo_pattern_set_filter(cairo_get_source(cr), enlarges ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return cache().insert({ version, width, height, copy });
}

std::size_t scaledImageCacheEntryCount() { return cache().size(); }
void clearScaledImageCache() { cache().clear(); }

}
