// The switch as SpringBoard drives it, with the real extension loaded by the simulator into a
// SpringBoard started once in this process; each case is reported against the cost of copying
// one full-screen framebuffer (1170 by 2532 pixels, 4 bytes each) measured in the same run:
// the counter "x_memcpy" is the time of one iteration divided by the time of one such copy.
//
//     GestureUpdate  one gesture update with the overlay shown, through the gesture bridge, the
//                    router's tracking and the card callback, the finger moving inside a cell
//                    (goal: 0.01 copies at most); GestureUpdateCrossingCells is the worst case,
//                    every update moving onto another cell. The counter "x_memcpy_between" is
//                    what the clock runs between two updates, a display frame apart: the
//                    animation steps and the completions that earlier updates scheduled (a
//                    crossing's card fades out for 0.1 s, then takes in the new record's texts
//                    and images and fades in). The phone pays for it too, later; the CPU time
//                    holds both, and the simulator's reading of its remote-log listener after
//                    each update, which is no work of the phone's and timed in neither.
//     SwipeBegin     one swipe begin: SpringBoard's own begin, the snapshot of the host view at
//                    scale 3, the record, the population of the router and the start of the
//                    show (goal: 4 copies at most); the swipe's end and the clock running out
//                    the animations happen outside the timed part. SwipeBeginFirst is the first
//                    swipe after the application came to the front, SwipeBeginWarm a swipe
//                    after another one in the same application (goal: 3 copies at most)
//     Frame...       one display frame of the window, laid out and drawn at scale 3 into a
//                    framebuffer, as the display would draw it: over an application and over
//                    the home screen through the show spring, during the card's cross-fade,
//                    and the home screen alone (goals: 3 copies at most with the overlay, 1.5
//                    for the home screen). Every iteration moves the clock on by one display
//                    frame (1/120 s), so that no iteration draws a moment already drawn.
//                    Each show starts again on the same display frames, though, so from the
//                    second show on every frame of the spring draws scales already drawn and
//                    the renderer's caches hold them all; the ...NewInstants cases start each
//                    show a fraction of a frame later than the one before (as a swipe begins
//                    anywhere between two frames), so that every frame draws the router at a
//                    scale never drawn before, as on the phone.
//
// The counters "packs" and "decodes" are how many pictures the platform put away compressed and
// decoded again per iteration, timed part or not; a crossing or a frame should decode none.
//
// The copy that every case is measured against is timed undisturbed: the median of copies
// that follow nothing but other copies, before any case runs.

#include "NullBuffer.h"
#include "Timing.h"
#include "WindowFrames.h"

#include <quartz/Clock.h>
#include <quartz/Render/CGContext.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/SpringBoard.h>
#include <uikit/UIView.h>

#include <FrameWriter.h>
#include <ImageSurface.h>
#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bench::secondsOf;
using bench::timeIterations;

// The median of copies that follow nothing but other copies, each the other way from the last.
double memcpySeconds()
{
    static const double seconds = [] {
        bench::FramebufferCopy framebuffer;
        for (int i = 0; i < 50; ++i)
            framebuffer.copy();
        std::vector<double> samples;
        for (int i = 0; i < 101; ++i) {
            samples.push_back(framebuffer.copy());
            framebuffer.turnAround();
        }
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    }();
    return seconds;
}

// `counted` is what the platform had packed and decoded before the first iteration.
void report(benchmark::State& state, double total, const quartz::ImageResidencyCounts& counted)
{
    double iterations = static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = total / iterations / memcpySeconds();
    state.counters["memcpy_ms"] = memcpySeconds() * 1e3;
    quartz::ImageResidencyCounts now = quartz::imageResidencyCounts();
    state.counters["packs"] = static_cast<double>(now.packed - counted.packed) / iterations;
    state.counters["decodes"] = static_cast<double>(now.decoded - counted.decoded) / iterations;
}

// Four applications opened one after another, each with a swipe released over nothing so
// that each has a record; then the home screen, so that the router holds four cells.
constexpr std::string_view setUp = R"json({
  "apps": [
    {"bundleID": "com.example.mail", "name": "Mail"},
    {"bundleID": "com.example.notes", "name": "Notes"},
    {"bundleID": "com.example.maps", "name": "Maps"},
    {"bundleID": "com.example.photos", "name": "Photos"}
  ],
  "steps": [
    {"launch": "com.example.mail"}, {"swipe": "begin", "x": 195, "y": 840}, {"advance": 0.1}, {"swipe": "end", "x": 195, "y": 840}, {"advance": 1},
    {"launch": "com.example.notes"}, {"swipe": "begin", "x": 195, "y": 840}, {"advance": 0.1}, {"swipe": "end", "x": 195, "y": 840}, {"advance": 1},
    {"launch": "com.example.maps"}, {"swipe": "begin", "x": 195, "y": 840}, {"advance": 0.1}, {"swipe": "end", "x": 195, "y": 840}, {"advance": 1},
    {"launch": "com.example.photos"}, {"swipe": "begin", "x": 195, "y": 840}, {"advance": 0.1}, {"swipe": "end", "x": 195, "y": 840}, {"advance": 1},
    {"home": true}
  ]
})json";

sbsim::Step swipe(sbsim::SwipeStage stage, double x, double y)
{
    sbsim::Step step;
    step.kind = sbsim::StepKind::Swipe;
    step.stage = stage;
    step.x = x;
    step.y = y;
    step.phase = stage == sbsim::SwipeStage::Begin ? 1 : stage == sbsim::SwipeStage::Update ? 2 : 3;
    return step;
}

// SpringBoard with the extension, started once for the process (one run per process).
struct Phone {
    bench::NullBuffer buffer;
    std::ostream sink { &buffer };
    sbsim::Trace trace { sink, [] { return CAClock::shared().now(); } };
    sbsim::Scenario scenario;
    std::unique_ptr<sbsim::Simulator> simulator;

    Phone()
    {
        sbsim::ScenarioError error;
        scenario = *sbsim::parseScenario(setUp, error);
        sbsim::SimulatorOptions options;
        options.root = NIMBREL_STAGING_ROOT;
        simulator = std::make_unique<sbsim::Simulator>(scenario, options, trace);
        std::string message;
        if (!simulator->start(message))
            throw std::runtime_error(message);
        for (auto& step : scenario.steps) {
            if (!simulator->playStep(step, message))
                throw std::runtime_error(message);
        }
    }

    void play(const sbsim::Step& step)
    {
        std::string message;
        if (!simulator->playStep(step, message))
            throw std::runtime_error(message);
    }
    // The step alone, without the simulator's reading of what its remote-log listener received,
    // which the caller does after timing the step.
    void playAlone(const sbsim::Step& step)
    {
        std::string message;
        if (!simulator->play(step, message))
            throw std::runtime_error(message);
    }
    void advance(double seconds) { CAClock::shared().advanceBy(seconds); }

    // Never destroyed: SpringBoard's objects hold images whose drawing caches are torn down
    // at exit, and destroying them after that would touch freed caches.
    static Phone& shared()
    {
        static Phone* phone = new Phone;
        return *phone;
    }
};

void Memcpy(benchmark::State& state)
{
    bench::FramebufferCopy framebuffer;
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    double total = timeIterations(state, [&] { return framebuffer.copy(); });
    report(state, total, counted);
}
BENCHMARK(Memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

// Plays updates at the given points in turn, one a display frame, with the overlay shown.
void playUpdates(benchmark::State& state, const std::vector<sbsim::Step>& updates)
{
    Phone& phone = Phone::shared();
    phone.play(swipe(sbsim::SwipeStage::Begin, 195, 840));
    phone.advance(1);
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    double between = 0;
    std::size_t i = 0;
    double total = timeIterations(state, [&] {
        const sbsim::Step& step = updates[i++ % updates.size()];
        double elapsed = secondsOf([&] { phone.playAlone(step); });
        phone.simulator->drainRemoteLog();
        // Updates arrive once a display frame; between them the clock moves on and the short
        // selection and fade animations end, as they do on the phone. Without it every update
        // would pile its animations on the ones before, which never happens in use.
        between += secondsOf([&] { phone.advance(1.0 / 120); });
        return elapsed;
    });
    report(state, total, counted);
    state.counters["x_memcpy_between"] = between / static_cast<double>(state.iterations()) / memcpySeconds();
    // Released where nothing is, so that nothing launches.
    phone.play(swipe(sbsim::SwipeStage::End, 195, 840));
    phone.advance(1);
}

// The common case: the finger moves inside one cell, so the selection and the card stay.
// With four records the rightmost cell stands at (325, 709).
void GestureUpdate(benchmark::State& state)
{
    playUpdates(state, { swipe(sbsim::SwipeStage::Update, 320, 705), swipe(sbsim::SwipeStage::Update, 330, 713) });
}
BENCHMARK(GestureUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The worst case: every update crosses from one cell to the next, so each one unselects a
// cell, selects another (ring, animation) and hands the card a new record (cross-fade). The two
// rightmost cells stand at (325, 709) and (270, 654).
void GestureUpdateCrossingCells(benchmark::State& state)
{
    playUpdates(state, { swipe(sbsim::SwipeStage::Update, 325, 709), swipe(sbsim::SwipeStage::Update, 270, 654) });
}
BENCHMARK(GestureUpdateCrossingCells)->UseManualTime()->Unit(benchmark::kMicrosecond);

sbsim::Step launchStep(const char* bundleID)
{
    sbsim::Step launch;
    launch.kind = sbsim::StepKind::Launch;
    launch.bundleID = bundleID;
    return launch;
}

sbsim::Step homeStep()
{
    sbsim::Step home;
    home.kind = sbsim::StepKind::Home;
    return home;
}

// Swipe begins in Mail, timed; between them the swipe ends and the clock runs out its
// animations. With `firstInFront`, another application then comes to the front and Mail after
// it, so that each begin is the first since Mail came to the front: its screen has never been
// drawn into a snapshot, and the begin pays for everything the first picture of it needs.
// Without, each begin follows a swipe in the same application.
void swipeBegins(benchmark::State& state, bool firstInFront)
{
    Phone& phone = Phone::shared();
    sbsim::Step begin = swipe(sbsim::SwipeStage::Begin, 195, 840);
    sbsim::Step end = swipe(sbsim::SwipeStage::End, 195, 840);
    sbsim::Step other = launchStep("com.example.notes");
    sbsim::Step launch = launchStep("com.example.mail");
    phone.play(launch);
    if (!firstInFront) {
        phone.play(begin);
        phone.play(end);
        phone.advance(1);
    }
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    double total = timeIterations(state, [&] {
        double elapsed = secondsOf([&] { phone.play(begin); });
        state.PauseTiming();
        phone.play(end);
        phone.advance(1);
        if (firstInFront) {
            phone.play(other);
            phone.play(launch);
        }
        state.ResumeTiming();
        return elapsed;
    });
    report(state, total, counted);
}

void SwipeBeginFirst(benchmark::State& state) { swipeBegins(state, true); }
BENCHMARK(SwipeBeginFirst)->UseManualTime()->Unit(benchmark::kMillisecond);

void SwipeBeginWarm(benchmark::State& state) { swipeBegins(state, false); }
BENCHMARK(SwipeBeginWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

// The display's framebuffer, each frame timed; the cases move the clock themselves.
class Framebuffer {
public:
    explicit Framebuffer(UIWindow* window)
        : m_display(window)
    {
    }

    double draw()
    {
        return secondsOf([&] {
            m_display.render();
            benchmark::DoNotOptimize(&m_display.image());
        });
    }

    const CGImage& image() const { return m_display.image(); }
    const quartz::Compositor& compositor() const { return m_display.compositor(); }

private:
    WindowFrames m_display;
};

// The show's delay and spring together, in display frames (0.2 s and 0.7 s).
constexpr int showFrames = 108;

// How far into a display frame the next show starts with `newInstants`: steps of the golden
// ratio's fraction of a frame, which never come back to a phase already used.
double nextShowPhase()
{
    static int shows = 0;
    double turns = ++shows * 0.6180339887498949;
    return (turns - std::floor(turns)) / 120;
}

// Frames through the show spring, over what `setUp` brings to the front. Once the show has
// ended, the swipe is released and begun again outside the timed part; with `newInstants`
// the next show starts part of a frame later.
void showSpringFrames(benchmark::State& state, const sbsim::Step& setUpStep, bool newInstants)
{
    Phone& phone = Phone::shared();
    sbsim::Step begin = swipe(sbsim::SwipeStage::Begin, 195, 840);
    sbsim::Step end = swipe(sbsim::SwipeStage::End, 195, 840);
    phone.play(setUpStep);
    phone.play(begin);
    if (newInstants)
        phone.advance(nextShowPhase());
    Framebuffer framebuffer(phone.simulator->springBoard()->window());
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    int frame = 0;
    double total = timeIterations(state, [&] {
        phone.advance(1.0 / 120);
        double elapsed = framebuffer.draw();
        if (++frame == showFrames) {
            state.PauseTiming();
            phone.play(end);
            phone.advance(1);
            phone.play(setUpStep);
            phone.play(begin);
            if (newInstants)
                phone.advance(nextShowPhase());
            frame = 0;
            state.ResumeTiming();
        }
        return elapsed;
    });
    report(state, total, counted);
    phone.play(end);
    phone.advance(1);
}

void FrameOverlayOverApplication(benchmark::State& state) { showSpringFrames(state, launchStep("com.example.mail"), false); }
BENCHMARK(FrameOverlayOverApplication)->UseManualTime()->Unit(benchmark::kMillisecond);

void FrameOverlayOverHomeScreen(benchmark::State& state) { showSpringFrames(state, homeStep(), false); }
BENCHMARK(FrameOverlayOverHomeScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void FrameOverlayOverApplicationNewInstants(benchmark::State& state) { showSpringFrames(state, launchStep("com.example.mail"), true); }
BENCHMARK(FrameOverlayOverApplicationNewInstants)->UseManualTime()->Unit(benchmark::kMillisecond);

void FrameOverlayOverHomeScreenNewInstants(benchmark::State& state) { showSpringFrames(state, homeStep(), true); }
BENCHMARK(FrameOverlayOverHomeScreenNewInstants)->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames of the card's cross-fade (0.1 s out, 0.3 s in) over the home screen, the finger
// moving from one of the two rightmost cells to the other between fades.
void FrameCardCrossFade(benchmark::State& state)
{
    Phone& phone = Phone::shared();
    phone.play(homeStep());
    phone.play(swipe(sbsim::SwipeStage::Begin, 195, 840));
    phone.advance(1);
    const sbsim::Step crossings[] = { swipe(sbsim::SwipeStage::Update, 325, 709), swipe(sbsim::SwipeStage::Update, 270, 654) };
    constexpr int fadeFrames = 48;
    Framebuffer framebuffer(phone.simulator->springBoard()->window());
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    int frame = 0, crossing = 0;
    phone.play(crossings[crossing++ % 2]);
    double total = timeIterations(state, [&] {
        phone.advance(1.0 / 120);
        double elapsed = framebuffer.draw();
        if (++frame == fadeFrames) {
            state.PauseTiming();
            phone.play(crossings[crossing++ % 2]);
            frame = 0;
            state.ResumeTiming();
        }
        return elapsed;
    });
    report(state, total, counted);
    quartz::CompositorStatistics drawn = framebuffer.compositor().statistics();
    state.counters["damaged"] = static_cast<double>(drawn.damagedPixels) / static_cast<double>(drawn.frames)
        / (static_cast<double>(bench::framebufferWidth) * bench::framebufferHeight);
    state.counters["blurs"] = static_cast<double>(drawn.backdropsBlurred) / static_cast<double>(drawn.frames);
    state.counters["kept_backdrops"] = static_cast<double>(drawn.backdropsReused) / static_cast<double>(drawn.frames);
    phone.play(swipe(sbsim::SwipeStage::End, 195, 840));
    phone.advance(1);
}
BENCHMARK(FrameCardCrossFade)->UseManualTime()->Unit(benchmark::kMillisecond);

// The home screen alone, no overlay shown.
void FrameHomeScreen(benchmark::State& state)
{
    Phone& phone = Phone::shared();
    phone.play(homeStep());
    phone.advance(1);
    Framebuffer framebuffer(phone.simulator->springBoard()->window());
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    double total = timeIterations(state, [&] {
        phone.advance(1.0 / 120);
        return framebuffer.draw();
    });
    report(state, total, counted);
}
BENCHMARK(FrameHomeScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole swipe played frame by frame, one display frame every 1/120 s, each phase timed on
// its own: a still application; the show's delay, its spring while the alpha rises, the
// overshoot and the undershoot; the finger tracking inside a cell; a crossing onto the next
// cell with the card's cross-fade; the hide; and a still home screen. After every frame one
// copy of the framebuffer is timed (after one untimed copy that brings both buffers in), so
// that each phase is measured against copies taken among its own frames; the counters are a
// phase's mean frame over the median copy of that phase.
class PhaseTimes {
public:
    explicit PhaseTimes(std::vector<std::string> names)
        : m_names(std::move(names))
        , m_frames(m_names.size())
        , m_copies(m_names.size())
        , m_damaged(m_names.size())
        , m_cpu(m_names.size())
    {
    }

    // Times the frame, then one copy, both for the phase.
    void frame(std::size_t phase, Framebuffer& framebuffer)
    {
        double cpuBefore = processCPUSeconds();
        double seconds = framebuffer.draw();
        m_cpu[phase] += processCPUSeconds() - cpuBefore;
        m_frames[phase].push_back(seconds);
        double damaged = 0;
        for (const CGRect& rect : framebuffer.compositor().lastDamage())
            damaged += rect.size.width * rect.size.height;
        m_damaged[phase] += damaged / (static_cast<double>(bench::framebufferWidth) * bench::framebufferHeight);
        m_copy.copy();
        m_copy.turnAround();
        m_copies[phase].push_back(m_copy.copy());
        m_copy.turnAround();
    }

    void report(benchmark::State& state) const
    {
        std::vector<double> all;
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (m_frames[i].empty())
                continue;
            double mean = 0;
            for (double f : m_frames[i])
                mean += f;
            mean /= static_cast<double>(m_frames[i].size());
            double copy = median(m_copies[i]);
            state.counters[m_names[i] + "_x_memcpy"] = mean / copy;
            state.counters[m_names[i] + "_ms"] = mean * 1e3;
            // The processor time of the mean frame, the compositor's threads' included.
            state.counters[m_names[i] + "_cpu_ms"] = m_cpu[i] / static_cast<double>(m_frames[i].size()) * 1e3;
            state.counters[m_names[i] + "_frames"] = static_cast<double>(m_frames[i].size()) / static_cast<double>(state.iterations());
            // The share of the screen drawn again, on average.
            state.counters[m_names[i] + "_damaged"] = m_damaged[i] / static_cast<double>(m_frames[i].size());
            all.insert(all.end(), m_copies[i].begin(), m_copies[i].end());
        }
        state.counters["memcpy_ms"] = median(all) * 1e3;
    }

private:
    // What all of the process's threads have run so far.
    static double processCPUSeconds()
    {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    static double median(std::vector<double> samples)
    {
        if (samples.empty())
            return 0;
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    }

    std::vector<std::string> m_names;
    std::vector<std::vector<double>> m_frames;
    std::vector<std::vector<double>> m_copies;
    std::vector<double> m_damaged;
    std::vector<double> m_cpu;
    bench::FramebufferCopy m_copy;
};

// The centres of the router's two rightmost cells in the window, with Mail in front (the router
// shows the three other applications) and the swipe begun at (195, 840).
constexpr CGPoint firstCell { 301.07, 677.93 };
constexpr CGPoint secondCell { 233.82, 639.11 };

void FramePhases(benchmark::State& state)
{
    enum Phase : std::size_t {
        StillApplication,
        Delay,
        Spring,
        Overshoot,
        Undershoot,
        Tracking,
        TrackingOverAnEdge,
        Crossing,
        Hide,
        StillHome
    };
    PhaseTimes times({ "still_app", "show_delay", "show_spring", "show_overshoot", "show_undershoot", "tracking", "tracking_edge",
        "crossing", "hide", "still_home" });
    Phone& phone = Phone::shared();
    Framebuffer framebuffer(phone.simulator->springBoard()->window());
    auto advance = [&] { phone.advance(1.0 / 120); };
    for (auto _ : state) {
        phone.play(launchStep("com.example.mail"));
        phone.advance(1);
        framebuffer.draw();
        for (int i = 0; i < 60; ++i) {
            advance();
            times.frame(StillApplication, framebuffer);
        }

        // The show: the router's alpha tells its part of the spring (it springs past 1).
        phone.play(swipe(sbsim::SwipeStage::Begin, 195, 840));
        auto* router = objectCast<UIView>(phone.simulator->symbols().object("router"));
        bool peaked = false;
        for (int i = 0; i < showFrames; ++i) {
            advance();
            double alpha = router ? router->layer()->presentation().opacity : 1;
            peaked = peaked || alpha > 1;
            Phase phase = alpha <= 0 ? Delay : alpha > 1 ? Overshoot : peaked ? Undershoot : Spring;
            times.frame(phase, framebuffer);
        }
        // Tracking inside the first cell, a point or two each frame around its centre.
        phone.play(swipe(sbsim::SwipeStage::Update, firstCell.x, firstCell.y));
        phone.advance(0.5);
        framebuffer.draw();
        for (int i = 0; i < 60; ++i) {
            phone.play(swipe(sbsim::SwipeStage::Update, firstCell.x - 2 + (i % 5), firstCell.y + 1 - (i % 3)));
            advance();
            times.frame(Tracking, framebuffer);
        }
        // The same a point or two about the cell's lower edge, near its right corner (the cells
        // are 60 points wide): the finger leaves it and comes back every few frames, which
        // unselects it and selects it again (the ring goes and comes, the icon shrinks and grows).
        for (int i = 0; i < 60; ++i) {
            phone.play(swipe(sbsim::SwipeStage::Update, firstCell.x + 24 + (i % 5), firstCell.y + 31 - (i % 3)));
            advance();
            times.frame(TrackingOverAnEdge, framebuffer);
        }
        // Onto the next cell: the card fades out and in with the new record.
        phone.play(swipe(sbsim::SwipeStage::Update, secondCell.x, secondCell.y));
        for (int i = 0; i < 48; ++i) {
            advance();
            times.frame(Crossing, framebuffer);
        }
        // Released where nothing is: the overlay hides.
        phone.play(swipe(sbsim::SwipeStage::End, 195, 840));
        for (int i = 0; i < showFrames; ++i) {
            advance();
            times.frame(Hide, framebuffer);
        }
        phone.play(homeStep());
        phone.advance(1);
        framebuffer.draw();
        for (int i = 0; i < 60; ++i) {
            advance();
            times.frame(StillHome, framebuffer);
        }
    }
    times.report(state);
    state.counters["full_frames"] = static_cast<double>(framebuffer.compositor().statistics().fullFrames);
}
BENCHMARK(FramePhases)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writing one full-size frame as the simulator's frame steps write it: the overlay shown over
// an application, written as a PNG file into a temporary folder.
void WriteFramePNG(benchmark::State& state)
{
    Phone& phone = Phone::shared();
    phone.play(launchStep("com.example.mail"));
    phone.play(swipe(sbsim::SwipeStage::Begin, 195, 840));
    phone.advance(1);
    Framebuffer framebuffer(phone.simulator->springBoard()->window());
    framebuffer.draw();
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("switch_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::path path = folder / "frame.png";
    double total = 0;
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    for (auto _ : state) {
        std::string error;
        bool written = false;
        double elapsed = secondsOf([&] { written = sbsim::writePNG(framebuffer.image(), path, error); });
        if (!written) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    report(state, total, counted);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    phone.play(swipe(sbsim::SwipeStage::End, 195, 840));
    phone.advance(1);
}
BENCHMARK(WriteFramePNG)->UseManualTime()->Unit(benchmark::kMillisecond);

}

// The copy is timed before anything else runs, so that nothing the cases leave in the caches
// or the allocator disturbs it.
int main(int argc, char** argv)
{
    memcpySeconds();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
