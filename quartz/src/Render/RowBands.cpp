#include "RowBands.h"

#include <foundation/ThreadSignals.h>

#include <algorithm>
#include <system_error>

namespace quartz::render {

namespace {

    // Each taker's share is cut into a few bands, so that a helper the system wakes late leaves
    // its bands to the others instead of making the caller wait for it.
    constexpr int bandsPerTaker = 4;

}

RowBands::~RowBands()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void RowBands::start(unsigned helpers)
{
    // Asking for the cores reads the system's files: once is enough.
    if (m_started)
        return;
    m_started = true;
    unsigned cores = std::thread::hardware_concurrency();
    m_wanted = cores > 1 ? std::min(helpers, cores - 1) : 0;
}

void RowBands::run(int top, int bottom, std::size_t pixelsPerRow, const std::function<void(int, int)>& band)
{
    if (bottom <= top)
        return;
    auto rows = static_cast<std::size_t>(bottom - top);
    if (m_wanted == 0 || rows < 2 || rows * pixelsPerRow < minimumSharedPixels) {
        band(top, bottom);
        return;
    }
    if (m_threads.size() < m_wanted)
        startThreads();

    std::unique_lock<std::mutex> lock(m_mutex);
    int bands = static_cast<int>(std::min<std::size_t>(rows, (m_threads.size() + 1) * bandsPerTaker));
    m_band = &band;
    m_bottom = bottom;
    m_bandRows = (bottom - top + bands - 1) / bands;
    m_next = top;
    ++m_loop;
    m_wake.notify_all();
    takeBands(lock);
    m_finished.wait(lock, [&] { return m_next >= m_bottom && m_running == 0; });
    m_band = nullptr;
}

void RowBands::startThreads()
{
    // The process's signals stay with the drawing thread.
    ns::ProcessSignalsKeptFromNewThreads keep;
    try {
        while (m_threads.size() < m_wanted)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        // A system out of threads leaves the loops to those already running, or to the caller.
        m_wanted = static_cast<unsigned>(m_threads.size());
    }
}

void RowBands::takeBands(std::unique_lock<std::mutex>& lock)
{
    while (m_band && m_next < m_bottom) {
        int from = m_next;
        int to = std::min(m_bottom, from + m_bandRows);
        m_next = to;
        ++m_running;
        const std::function<void(int, int)>& band = *m_band;
        lock.unlock();
        band(from, to);
        lock.lock();
        if (--m_running == 0 && m_next >= m_bottom)
            m_finished.notify_all();
    }
}

void RowBands::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::size_t seen = 0;
    while (true) {
        m_wake.wait(lock, [&] { return m_stopping || m_loop != seen; });
        if (m_stopping)
            return;
        seen = m_loop;
        takeBands(lock);
    }
}

}
