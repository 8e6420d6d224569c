#pragma once

// What the benchmarks time with: the steady clock around a piece of work, the loop that hands
// each iteration's timed part to Google Benchmark (the cases use manual time, so that what an
// iteration sets up or tears down is never counted), and the yardstick every case is reported
// against, one copy of a full-screen framebuffer (1170 by 2532 pixels, 4 bytes each).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace bench {

constexpr int framebufferWidth = 1170;
constexpr int framebufferHeight = 2532;

// Seconds that one call of `work` takes on the steady clock.
template<typename Work> double secondsOf(Work&& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs `iteration` once a benchmark iteration. It returns the seconds of its timed part, which
// become the iteration's time; the sum of them is returned for the case's own counters.
template<typename Iteration> double timeIterations(benchmark::State& state, Iteration&& iteration)
{
    double total = 0;
    for (auto _ : state) {
        double elapsed = iteration();
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    return total;
}

// One copy of a full-screen framebuffer, timed, kept from being optimised away.
class FramebufferCopy {
public:
    FramebufferCopy()
        : m_from(bytes, 0x5a)
        , m_to(bytes, 0)
    {
        // The pages are in before anything is timed.
        for (int i = 0; i < 3; ++i)
            copy();
    }

    double copy()
    {
        return secondsOf([&] {
            std::memcpy(m_to.data(), m_from.data(), bytes);
            benchmark::DoNotOptimize(m_to.data());
            benchmark::ClobberMemory();
        });
    }

    // The next copy goes the other way, from the buffer the last one wrote.
    void turnAround() { std::swap(m_from, m_to); }

private:
    static constexpr std::size_t bytes = static_cast<std::size_t>(framebufferWidth) * framebufferHeight * 4;
    std::vector<unsigned char> m_from, m_to;
};

}
