// Drawing at the phone's scale, each case reported against the cost of copying one
// full-screen framebuffer (1170 by 2532 pixels, 4 bytes each) measured in the same run: the
// counter "x_memcpy" is the time of one iteration divided by the time of one such copy.
//
//     HomeScreen        the home screen's layer tree drawn at scale 3 (goal: 5 copies at most)
//     FullScreenBlur    one full-screen backdrop of the prominent style blurred and composited
//                       over what is already drawn (goal: 3 copies at most)
//     OverlayOverBackdrop  the switcher overlay drawn over an unchanged picture of the home
//                       screen: the picture, the background blur, the card, the router and its
//                       cells and buttons (goal: 8 copies at most)

#include <quartz/Quartz.h>

#include <LayerScene.h>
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

struct Screen {
    Ref<CGImage> wallpaper = scene::makeWallpaper(scale);
    Ref<CALayer> home = scene::makeHomeScreen(wallpaper.get());
    Ref<CGImage> target = CGImage::create(scene::screenSize, scale, true);
    Ref<CGContext> context = CGContext::create(target.get());
};

void HomeScreen(benchmark::State& state)
{
    Screen screen;
    runAgainstMemcpy(state, [&] { quartz::renderLayerInContext(screen.home.get(), screen.context.get()); });
}
BENCHMARK(HomeScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void FullScreenBlur(benchmark::State& state)
{
    Screen screen;
    quartz::renderLayerInContext(screen.home.get(), screen.context.get());
    Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
    backdrop->setFrame({ {}, scene::screenSize });
    backdrop->setStyle(5);
    runAgainstMemcpy(state, [&] { quartz::renderLayerInContext(backdrop.get(), screen.context.get()); });
}
BENCHMARK(FullScreenBlur)->UseManualTime()->Unit(benchmark::kMillisecond);

void OverlayOverBackdrop(benchmark::State& state)
{
    Screen screen;
    Ref<CGImage> homePicture = quartz::renderLayerToImage(screen.home.get(), scale, true);
    // The unchanged backdrop is the picture of the home screen; the overlay goes over it.
    Ref<CALayer> root = CALayer::layer();
    root->setFrame({ {}, scene::screenSize });
    root->setContents(homePicture.get());
    root->addSublayer(scene::makeOverlay(homePicture.get()).get());
    runAgainstMemcpy(state, [&] { quartz::renderLayerInContext(root.get(), screen.context.get()); });
}
BENCHMARK(OverlayOverBackdrop)->UseManualTime()->Unit(benchmark::kMillisecond);

}
