#pragma once

// A few worker threads that share the rows of one pixel loop with the thread drawing the frame.
// The loops handed to them (a full-screen blur mixed over the picture under it, a blur's
// stretch, its reduction) compute every row from their inputs alone, so splitting the rows into
// bands gives the same bytes whoever runs each band, in whatever order.
//
//     RowBands bands;
//     bands.run(region.y, region.maxY(), region.width, [&](int top, int bottom) {
//         for (int y = top; y < bottom; ++y)
//             mixRow(...);
//     });
//
// The workers touch pixel memory only: nothing of the layer tree, the caches or cairo, all of
// which stay on the one main thread. They start with the first loop large enough to be worth
// sharing, after start(), and wait on a condition variable between loops, never spinning. On a
// one-core machine, before start() and for small loops, run() runs the loop itself.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quartz::render {

class RowBands {
public:
    RowBands() = default;
    ~RowBands();
    RowBands(const RowBands&) = delete;
    RowBands& operator=(const RowBands&) = delete;

    // Lets later loops be shared with up to `helpers` threads (fewer where the machine has fewer
    // cores). A compositor that draws frames again and again calls it; a throwaway one, drawing
    // one picture, never pays for starting threads.
    void start(unsigned helpers = defaultHelpers);

    // Runs band(top', bottom') over bands that together make [top, bottom) and returns once all
    // of them ran; `pixelsPerRow` tells what a row costs, so that small loops are not split.
    void run(int top, int bottom, std::size_t pixelsPerRow, const std::function<void(int, int)>& band);

    // How many threads take bands beside the caller's.
    std::size_t helpers() const { return m_threads.size(); }

    // Three helpers bring a full-screen mix close to what the memory gives; more only compete
    // with the rest of the phone for it.
    static constexpr unsigned defaultHelpers = 3;
    // Below this many pixels a loop runs on the caller alone: waking a thread costs more.
    static constexpr std::size_t minimumSharedPixels = 64 * 1024;

private:
    void work();
    // Starts the threads still wanted, with the process's signals held back from them.
    void startThreads();
    // Takes and runs bands of the current loop until none is left.
    void takeBands(std::unique_lock<std::mutex>&);

    std::vector<std::thread> m_threads;
    bool m_started { false };
    unsigned m_wanted { 0 };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    // The loop being shared: its bands, the next one to take and how many are still running.
    const std::function<void(int, int)>* m_band { nullptr };
    int m_bottom { 0 };
    int m_bandRows { 0 };
    int m_next { 0 };
    int m_running { 0 };
    std::size_t m_loop { 0 };
    bool m_stopping { false };
};

}
