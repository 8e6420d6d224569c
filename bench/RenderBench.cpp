// Drawing at the phone's scale, each case reported against the cost of copying one
// full-screen framebuffer (1170 by 2532 pixels, 4 bytes each) measured in the same run: the
// counter "x_memcpy" is the time of one iteration divided by the time of one such copy.
//
//     FullScreenBlur    one full-screen backdrop of the prominent style blurred and composited
//                       over what is already drawn (goal: 3 copies at most)
//     Pack..., Unpack...
//                       a full-screen snapshot (an application's screen drawn at scale 3, as the
//                       switcher's records hold them) put away compressed once it fell out of
//                       the most recent few, and decoded again for its next draw; the plain
//                       screen and one with a photograph (noise) over its lower quarter. The
//                       counter "packed_MiB" is what the packed snapshot takes.
//
// The frames of the real screens, SpringBoard's and the switcher's, are measured by
// switch_bench, which draws the simulator's own window.

#include "Timing.h"

#include <quartz/Quartz.h>

#include <ImageSurface.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using bench::FramebufferCopy;
using bench::secondsOf;

constexpr double scale = 3;

// Runs the body once per iteration and reports its time against a framebuffer copy timed in
// the same iteration, just before it, so that the ratio holds however busy the machine is
// while the benchmark runs. The copy is timed at its best, the second of two in a row with its
// buffers in the cache; the body runs after it, with whatever of its own data the copies left
// in the cache.
// `prepare`, when given, runs before the copies and is not timed.
template<typename Body, typename Prepare = void (*)()>
void runAgainstMemcpy(
    benchmark::State& state, Body body, Prepare prepare = [] {})
{
    FramebufferCopy framebuffer;
    double copies = 0;
    double bodies = bench::timeIterations(state, [&] {
        prepare();
        framebuffer.copy();
        copies += framebuffer.copy();
        return secondsOf(body);
    });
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
    quartz::Compositor compositor;
    runAgainstMemcpy(state, [&] { compositor.draw(backdrop.get(), screen.context.get()); });
}
BENCHMARK(FullScreenBlur)->UseManualTime()->Unit(benchmark::kMillisecond);

// An application's screen as the simulated ones look, drawn at the phone's scale into a
// picture as a snapshot is taken: a header band, rows of round pictures and bars of text, and
// optionally a photograph (seeded noise) over the lower quarter.
Ref<CGImage> snapshot(bool withPhotograph)
{
    Ref<CALayer> screen = CALayer::layer();
    screen->setFrame({ {}, screenSize });
    screen->setBackgroundColor(CGColorCreateSRGB(1, 1, 1, 1));
    auto add = [&](CGRect frame, Ref<CGColor> color, double radius) {
        Ref<CALayer> layer = CALayer::layer();
        layer->setFrame(frame);
        layer->setBackgroundColor(color);
        layer->setCornerRadius(radius);
        screen->addSublayer(layer);
    };
    add(CGRectMake(0, 0, screenSize.width, 187), CGColorCreateSRGB(0.2, 0.47, 0.96, 1), 0);
    for (double y = 195; y + 72 < screenSize.height - 30; y += 72) {
        add(CGRectMake(16, y + 12, 48, 48), CGColorCreateSRGB(0.64, 0.76, 0.98, 1), 24);
        add(CGRectMake(76, y + 20, 150 + std::fmod(y, 97), 12), CGColorCreateSRGB(0.82, 0.82, 0.84, 1), 6);
        add(CGRectMake(76, y + 42, 90 + std::fmod(y, 61), 10), CGColorCreateSRGB(0.9, 0.9, 0.92, 1), 5);
    }
    Ref<CGImage> photograph;
    if (withPhotograph) {
        int width = static_cast<int>(screenSize.width * scale);
        int height = static_cast<int>(screenSize.height / 4 * scale);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::mt19937 random(7);
        for (std::uint32_t& pixel : pixels)
            pixel = 0xff000000u | (static_cast<std::uint32_t>(random()) & 0xffffffu);
        photograph = CGImage::createWithPixels(width, height, scale, true, pixels.data());
        Ref<CALayer> photo = CALayer::layer();
        photo->setFrame(CGRectMake(0, screenSize.height * 3 / 4 - 30, screenSize.width, screenSize.height / 4));
        photo->setContents(photograph);
        screen->addSublayer(photo);
    }
    return quartz::renderLayerToImage(screen.get(), scale, false);
}

// The snapshot and the four large pictures used after it, so that it is the one put away.
struct Residency {
    Ref<CGImage> picture;
    std::vector<Ref<CGImage>> newer;

    explicit Residency(bool withPhotograph)
        : picture(snapshot(withPhotograph))
    {
        for (int i = 0; i < 4; ++i)
            newer.push_back(CGImage::create(screenSize, scale, true));
    }

    // Makes the snapshot the least recently used of five decoded pictures.
    void makeLeastRecent()
    {
        picture->pixelAt(0, 0);
        for (const Ref<CGImage>& image : newer)
            image->pixelAt(0, 0);
    }
};

void packBenchmark(benchmark::State& state, bool withPhotograph)
{
    Residency residency(withPhotograph);
    double packed = 0;
    runAgainstMemcpy(
        state,
        [&] {
            quartz::packIdleImages();
            packed = static_cast<double>(residency.picture->residentBytes());
        },
        [&] { residency.makeLeastRecent(); });
    state.counters["packed_MiB"] = packed / (1024 * 1024);
}

void unpackBenchmark(benchmark::State& state, bool withPhotograph)
{
    Residency residency(withPhotograph);
    runAgainstMemcpy(
        state, [&] { benchmark::DoNotOptimize(residency.picture->pixelData()); },
        [&] {
            residency.makeLeastRecent();
            quartz::packIdleImages();
        });
}

void PackPlainScreen(benchmark::State& state) { packBenchmark(state, false); }
BENCHMARK(PackPlainScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void PackPhotographScreen(benchmark::State& state) { packBenchmark(state, true); }
BENCHMARK(PackPhotographScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void UnpackPlainScreen(benchmark::State& state) { unpackBenchmark(state, false); }
BENCHMARK(UnpackPlainScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void UnpackPhotographScreen(benchmark::State& state) { unpackBenchmark(state, true); }
BENCHMARK(UnpackPhotographScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

}
