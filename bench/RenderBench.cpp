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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int framebufferWidth = 1170;
constexpr int framebufferHeight = 2532;
constexpr double scale = 3;

// The median time of one framebuffer copy, measured once per run after the buffers' pages
// are in and the processor has settled.
double memcpySeconds()
{
    static const double seconds = [] {
        std::size_t bytes = static_cast<std::size_t>(framebufferWidth) * framebufferHeight * 4;
        std::vector<unsigned char> from(bytes, 0x5a), to(bytes, 0);
        for (int i = 0; i < 50; ++i) {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        std::vector<double> samples;
        for (int i = 0; i < 101; ++i) {
            auto start = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
            samples.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::swap(from, to);
        }
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    }();
    return seconds;
}

// Runs the body once per iteration, timing it manually, and reports the ratio to the copy.
template<typename Body> void runAgainstMemcpy(benchmark::State& state, Body body)
{
    double copy = memcpySeconds();
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        body();
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    state.counters["x_memcpy"] = total / static_cast<double>(state.iterations()) / copy;
    state.counters["memcpy_ms"] = copy * 1e3;
}

void Memcpy(benchmark::State& state)
{
    std::size_t bytes = static_cast<std::size_t>(framebufferWidth) * framebufferHeight * 4;
    std::vector<unsigned char> from(bytes, 0x5a), to(bytes, 0);
    runAgainstMemcpy(state, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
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
