#pragma once

// The compositor's caches of surfaces it made once and draws again and again (resampled
// images, shape masks, blurred shadow masks, kept groups and blurs): entries looked up by key
// through a hash, the one found or inserted moved to the front, and the least recently used
// given up first once the bytes of all the compositor's caches together pass its one budget.

#include "../CairoHandles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace quartz::render {

// The bytes an image surface's pixels take.
inline std::size_t surfaceBytes(cairo_surface_t* surface)
{
    return static_cast<std::size_t>(cairo_image_surface_get_stride(surface))
        * static_cast<std::size_t>(cairo_image_surface_get_height(surface));
}

inline std::size_t surfaceBytes(const SurfaceHandle& surface) { return surfaceBytes(surface.get()); }

// The bytes that every cache of one compositor holds together, against the one limit they share,
// and the frame they are being used in.
class CacheBudget {
public:
    explicit CacheBudget(std::size_t limit)
        : m_limit(limit)
    {
    }
    CacheBudget(const CacheBudget&) = delete;
    CacheBudget& operator=(const CacheBudget&) = delete;

    std::size_t limit() const { return m_limit; }
    std::size_t bytes() const { return m_bytes; }
    // The most the caches held at once, within a frame too (the newest entry stays until the
    // frame ends even when it takes them over the limit).
    std::size_t peakBytes() const { return m_peak; }
    bool over() const { return m_bytes > m_limit; }
    void add(std::size_t bytes)
    {
        m_bytes += bytes;
        m_peak = std::max(m_peak, m_bytes);
    }
    void remove(std::size_t bytes) { m_bytes -= bytes; }
    // Whether that many more bytes would take the caches over the limit.
    bool lacksRoomFor(std::size_t bytes) const { return m_bytes + bytes > m_limit; }

    // The frame being drawn, counted from 0; entries used in it may be borrowed by its painters.
    std::uint64_t frame() const { return m_frame; }
    void nextFrame() { ++m_frame; }

    // Makes room for a surface of that many bytes before it is made, by giving up entries no
    // painter has used in this frame (the owner of the caches says how), so that a frame that
    // makes a large surface does not hold it and what it replaces in the budget at once.
    void makeRoom(std::size_t bytes)
    {
        if (m_roomMaker && lacksRoomFor(bytes))
            m_roomMaker(bytes);
    }
    void setRoomMaker(std::function<void(std::size_t)> maker) { m_roomMaker = std::move(maker); }

private:
    std::size_t m_limit;
    std::size_t m_bytes { 0 };
    std::size_t m_peak { 0 };
    std::uint64_t m_frame { 0 };
    std::function<void(std::size_t)> m_roomMaker;
};

// Value owns the surfaces it holds; bytesOf tells how much memory a value takes.
template<typename Key, typename Value, std::size_t (*bytesOf)(const Value&), typename Hash = std::hash<Key>> class SurfaceCache {
public:
    explicit SurfaceCache(CacheBudget& budget)
        : m_budget(budget)
    {
    }
    SurfaceCache(const SurfaceCache&) = delete;
    SurfaceCache& operator=(const SurfaceCache&) = delete;
    ~SurfaceCache() { clear(); }

    // The value under the key, borrowed until the next insertion or clearing; null when none.
    Value* find(const Key& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        m_entries.front().used = m_budget.frame();
        return &m_entries.front().value;
    }

    // Keeps the value in place of any under the same key, borrowed back until the next
    // insertion or clearing.
    Value& insert(Key key, Value value)
    {
        remove(key);
        m_entries.push_front({ std::move(key), std::move(value), m_budget.frame() });
        m_index.emplace(m_entries.front().key, m_entries.begin());
        std::size_t bytes = bytesOf(m_entries.front().value);
        m_bytes += bytes;
        m_budget.add(bytes);
        ++m_inserted;
        // The newest entry stays even when it alone is over the budget: it is drawn now.
        while (m_budget.over() && m_entries.size() > 1)
            removeLast();
        return m_entries.front().value;
    }

    // Gives up the value under the key, if there is one.
    void remove(const Key& key)
    {
        auto found = m_index.find(key);
        if (found != m_index.end())
            erase(found->second);
    }

    // Gives up every value the predicate holds for.
    template<typename Predicate> void removeIf(Predicate predicate)
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            auto next = std::next(it);
            if (predicate(it->value))
                erase(it);
            it = next;
        }
    }

    // Gives up the least recently used values while the compositor is over its budget.
    void trim()
    {
        while (m_budget.over() && !m_entries.empty())
            removeLast();
    }

    // Gives up the least recently used values that no painter used in this frame, while the
    // budget has no room for that many more bytes. Those used in it are all nearer the front
    // (finding or inserting one moves it there), so the ones given up are never borrowed.
    void trimUnused(std::size_t room)
    {
        while (m_budget.lacksRoomFor(room) && !m_entries.empty() && m_entries.back().used != m_budget.frame())
            removeLast();
    }

    // Gives up the least recently used value, if there is one.
    void removeLeastRecent()
    {
        if (!m_entries.empty())
            removeLast();
    }

    void clear()
    {
        m_budget.remove(m_bytes);
        m_index.clear();
        m_entries.clear();
        m_bytes = 0;
    }

    std::size_t size() const { return m_entries.size(); }
    CacheBudget& budget() { return m_budget; }
    std::size_t bytes() const { return m_bytes; }
    // How many values were ever inserted, clearing or not.
    std::size_t inserted() const { return m_inserted; }

private:
    struct Entry {
        Key key;
        Value value;
        // The frame it was last found or inserted in.
        std::uint64_t used;
    };
    using Iterator = typename std::list<Entry>::iterator;

    void erase(Iterator it)
    {
        std::size_t bytes = bytesOf(it->value);
        m_bytes -= bytes;
        m_budget.remove(bytes);
        m_index.erase(it->key);
        m_entries.erase(it);
    }
    void removeLast() { erase(std::prev(m_entries.end())); }

    CacheBudget& m_budget;
    std::list<Entry> m_entries;
    std::unordered_map<Key, Iterator, Hash> m_index;
    std::size_t m_bytes { 0 };
    std::size_t m_inserted { 0 };
};

}
