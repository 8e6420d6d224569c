// Drawing at the phone's scale, each case reported against the cost of copying one
// full-screen framebuffer (1170 by 2532 pixels, 4 bytes each) measured in the same run: the
// counter "x_memcpy" is the time of one iteration divided by the time of one such copy.
//
//     FullScreenBlur    one full-screen backdrop of the prominent style blurred and composited
//                       over what is already drawn (goal: 3 copies at most)
//
// The frames of the real screens, SpringBoard's and the switcher's, are measured by
// switch_bench, which draws the simulator's own window.

#include <quartz/Quartz.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int framebufferWidth = 1170;
constexpr int framebufferHeight = 2532;
constexpr double scale = 3;

// One copy of a full-screen framebuffer, timed.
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
        auto start = std::chrono::steady_clock::now();
        std::memcpy(m_to.data(), m_from.data(), bytes);
        benchmark::DoNotOptimize(m_to.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    static constexpr std::size_t bytes = static_cast<std::size_t>(framebufferWidth) * framebufferHeight * 4;
    std::vector<unsigned char> m_from, m_to;
};

// Runs the body once per iteration and reports its time against a framebuffer copy timed in
// the same iteration, just before it, so that the ratio holds however busy the machine is
// while the benchmark runs. The copy is timed at its best, the second of two in a row with its
// buffers in the cache; the body runs after it, with whatever of its own data the copies left
// in the cache.
template<typename Body> void runAgainstMemcpy(benchmark::State& state, Body body)
{
    FramebufferCopy framebuffer;
    double copies = 0, bodies = 0;
    for (auto _ : state) {
        framebuffer.copy();
        copies += framebuffer.copy();
        auto start = std::chrono::steady_clock::now();
        body();
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        bodies += elapsed;
    }
    state.counters["x_memcpy"] = bodies / copies;
    state.counters["memcpy_ms"] = copies / static_cast<double>(state.iterations()) * 1e3;
}

void Memcpy(benchmark::State& state)
{
    FramebufferCopy other;
    runAgainstMemcpy(state, [&] { other.copy(); });
}
BENCHMARK(Memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr CGSize screenSize { 390, 844 };

// Something to blur: bands of colour with fine detail across them, at the screen's size.
struct Screen {
    Ref<CGImage> target = CGImage::create(screenSize, scale, true);
    Ref<CGContext> context = CGContext::create(target.get());

    Screen()
    {
        for (int band = 0; band < 40; ++band) {
            double shade = (band % 7) / 7.0;
            context->fillRect(CGRectMake(0, band * screenSize.height / 40, screenSize.width, screenSize.height / 40),
                CGColorCreateSRGB(shade, 1 - shade, 0.5, 1).get());
            for (int x = 0; x < 39; x += 2)
                context->fillRect(CGRectMake(x * 10, band * screenSize.height / 40, 5, 5), CGColorCreateSRGB(1, 1, 1, 1).get());
        }
    }
};

void FullScreenBlur(benchmark::State& state)
{
    Screen screen;
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    backdrop->setFrame({ {}, screenSize });
    backdrop->setStyle(5);
    runAgainstMemcpy(state, [&] { quartz::renderLayerInContext(backdrop.get(), screen.context.get()); });
}
BENCHMARK(FullScreenBlur)->UseManualTime()->Unit(benchmark::kMillisecond);

}
