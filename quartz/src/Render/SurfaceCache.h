#pragma once

// The renderer's caches of surfaces it made once and draws again and again (resampled images,
// shape masks, blurred shadow masks): entries looked up by key, the one found or inserted moved
// to the front, and the least recently used given up first once their bytes pass a budget.

#include "../CairoHandles.h"

#include <cstddef>
#include <list>
#include <utility>

namespace quartz::render {

// The bytes an image surface's pixels take.
inline std::size_t surfaceBytes(cairo_surface_t* surface)
{
    return static_cast<std::size_t>(cairo_image_surface_get_stride(surface))
        * static_cast<std::size_t>(cairo_image_surface_get_height(surface));
}

inline std::size_t surfaceBytes(const SurfaceHandle& surface) { return surfaceBytes(surface.get()); }

// Value owns the surfaces it holds; bytesOf tells how much memory a value takes.
template<typename Key, typename Value, std::size_t (*bytesOf)(const Value&)> class SurfaceCache {
public:
    explicit SurfaceCache(std::size_t budget)
        : m_budget(budget)
    {
    }

    // The value under the key, borrowed until the next insertion or clearing; null when none.
    Value* find(const Key& key)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->key == key) {
                m_entries.splice(m_entries.begin(), m_entries, it);
                return &m_entries.front().value;
            }
        }
        return nullptr;
    }

    // Keeps the value, borrowed back until the next insertion or clearing.
    Value& insert(Key key, Value value)
    {
        m_entries.push_front({ std::move(key), std::move(value) });
        m_bytes += bytesOf(m_entries.front().value);
        ++m_inserted;
        // The newest entry stays even when it alone is over the budget: it is drawn now.
        while (m_bytes > m_budget && m_entries.size() > 1) {
            m_bytes -= bytesOf(m_entries.back().value);
            m_entries.pop_back();
        }
        return m_entries.front().value;
    }

    // Gives up the value under the key, if there is one.
    void remove(const Key& key)
    {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->key == key) {
                m_bytes -= bytesOf(it->value);
                m_entries.erase(it);
                return;
            }
        }
    }

    // Gives up every value the predicate holds for.
    template<typename Predicate> void removeIf(Predicate predicate)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (predicate(it->value)) {
                m_bytes -= bytesOf(it->value);
                it = m_entries.erase(it);
            } else {
                ++it;
            }
        }
    }

    void clear()
    {
        m_entries.clear();
        m_bytes = 0;
    }

    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }
    // How many values were ever inserted, clearing or not.
    std::size_t inserted() const { return m_inserted; }

private:
    struct Entry {
        Key key;
        Value value;
    };

    std::list<Entry> m_entries;
    std::size_t m_budget;
    std::size_t m_bytes { 0 };
    std::size_t m_inserted { 0 };
};

}
