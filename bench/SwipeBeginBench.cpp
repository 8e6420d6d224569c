// The swipe's begin as a person meets it: SpringBoard's own begin, the snapshot of the host
// view at scale 3, the record, the population of the router and the start of the show, through
// the simulator with the real extension loaded from the staging root. Each case is reported
// against B, one copy of the 1170 by 2532 by 4-byte framebuffer timed in the same iteration just
// before the begin (the second of two copies in a row), so that the ratio holds however busy the
// machine is: the counter "x_memcpy" is the begins' time over the copies' time.
//
//     SwipeBeginSwitchingOrder/apps:N
//                    N applications visited in turn, one swipe in each, as a person goes from
//                    one application to the next: every begin snapshots an application whose
//                    last picture fell out of the most recent few long ago, so that an older
//                    picture is due to be put away (goal with 30 applications: 3 B at most).
//                    Between begins, outside the timed part, the swipe ends and the display's
//                    frames are drawn into a window-sized framebuffer, one every 1/120 s, until
//                    nothing moves. The counter "packs" is how many pictures were put away per
//                    swipe, "packs_in_begin" how many of them inside the timed begin.
//
// The counter "copied" is how many snapshots per swipe were copied from the display's last
// frame rather than drawn.
//
// The counter "faults" is how many fresh pages the begin touched (minor page faults), about a
// microsecond each: a full-screen picture in fresh memory takes some 2900.
//     SwipeBeginVeryFirst
//                    the first swipe of the process, in an application launched after start-up:
//                    the overlay is made, its views are laid out and drawn for the first time
//                    (goal: 10 B at most). Each iteration forks a child that starts SpringBoard,
//                    launches the application, lets a second pass with no display frame drawn,
//                    and times one copy and then the begin; it runs before the other case,
//                    which starts SpringBoard in this process.
//     SwipeBeginVeryFirstOnDisplay
//                    the same first swipe as a person meets it: the application is on the
//                    display before anyone swipes, so the display draws the launch's frames
//                    (one every 1/120 s) until nothing moves, and the swipe begins over its last
//                    frame. The counter "copied" reads 1 where the snapshot was copied from it.

#include "InChild.h"
#include "NullBuffer.h"
#include "Timing.h"
#include "WindowFrames.h"

#include <quartz/Clock.h>
#include <springboard/SpringBoard.h>

#include <ImageSurface.h>
#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Page faults the process took so far that needed no reading from disk: each a fresh page
// touched for the first time, about a microsecond apiece.
long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// B as the cases take it: the second of two copies in a row.
double measureCopy(bench::FramebufferCopy& framebuffer)
{
    framebuffer.copy();
    return framebuffer.copy();
}

std::string bundleIdentifier(int application) { return "com.example.app" + std::to_string(application); }

// `count` applications and no steps; the simulator picks a free loopback address for the
// remote log.
sbsim::Scenario scenarioWith(int count)
{
    std::ostringstream json;
    json << R"({"apps": [)";
    for (int i = 0; i < count; ++i)
        json << (i ? "," : "") << R"({"bundleID": ")" << bundleIdentifier(i) << R"(", "name": "App )" << i << R"("})";
    json << R"(], "steps": []})";
    sbsim::ScenarioError error;
    std::optional<sbsim::Scenario> scenario = sbsim::parseScenario(json.str(), error);
    if (!scenario)
        throw std::runtime_error("the benchmark's scenario does not parse: " + error.pointer + ": " + error.expected);
    return *scenario;
}

sbsim::Step swipe(sbsim::SwipeStage stage)
{
    sbsim::Step step;
    step.kind = sbsim::StepKind::Swipe;
    step.stage = stage;
    step.x = 195;
    step.y = 840;
    step.phase = stage == sbsim::SwipeStage::Begin ? 1 : 3;
    return step;
}

sbsim::Step launch(int application)
{
    sbsim::Step step;
    step.kind = sbsim::StepKind::Launch;
    step.bundleID = bundleIdentifier(application);
    return step;
}

// SpringBoard with the extension, started for the process (one run per process) and never
// destroyed: its objects hold images whose drawing caches are torn down at exit.
class Phone {
public:
    explicit Phone(int applications)
        : m_scenario(scenarioWith(applications))
    {
        sbsim::SimulatorOptions options;
        options.root = NIMBREL_STAGING_ROOT;
        m_simulator = std::make_unique<sbsim::Simulator>(m_scenario, options, m_trace);
        std::string message;
        s_started = true;
        if (!m_simulator->start(message))
            throw std::runtime_error(message);
    }

    static bool started() { return s_started; }

    // The step as the phone plays it, without the simulator's reading of its remote-log
    // listener, which drain() does apart.
    void play(const sbsim::Step& step)
    {
        std::string message;
        if (!m_simulator->play(step, message))
            throw std::runtime_error(message);
    }
    void drain() { m_simulator->drainRemoteLog(); }
    SpringBoard* springBoard() const { return m_simulator->springBoard(); }

private:
    bench::NullBuffer m_buffer;
    std::ostream m_sink { &m_buffer };
    sbsim::Trace m_trace { m_sink, [] { return CAClock::shared().now(); } };
    sbsim::Scenario m_scenario;
    std::unique_ptr<sbsim::Simulator> m_simulator;
    static inline bool s_started { false };
};

struct FirstBegin {
    double copy { -1 };
    double begin { -1 };
    long faults { 0 };
    std::size_t copied { 0 };
};

// Starts SpringBoard in a child process, launches an application and times the first swipe's
// begin there, with a copy just before it. With `displayed`, the display draws the launch's
// frames until nothing moves before the swipe; without, the clock moves on a second and no
// frame is drawn.
FirstBegin firstBeginInChild(bool displayed)
{
    return bench::inChild<FirstBegin>([displayed] {
        // Never destroyed: the child ends at once, without tearing SpringBoard down.
        auto* phone = new Phone(4);
        phone->play(launch(0));
        std::optional<WindowFrames> display;
        if (displayed) {
            display.emplace(phone->springBoard()->window());
            display->drawUntilStill();
        } else {
            CAClock::shared().advanceBy(1);
        }
        bench::FramebufferCopy framebuffer;
        FirstBegin measured;
        measured.copy = measureCopy(framebuffer);
        std::size_t copiedBefore = display ? display->compositor().statistics().framesCopied : 0;
        long faults = minorFaults();
        measured.begin = bench::secondsOf([&] { phone->play(swipe(sbsim::SwipeStage::Begin)); });
        measured.faults = minorFaults() - faults;
        measured.copied = display ? display->compositor().statistics().framesCopied - copiedBefore : 0;
        return measured;
    });
}

void firstBegins(benchmark::State& state, bool displayed)
{
    // A child forked after SpringBoard started here would start a second one over the first.
    if (Phone::started()) {
        state.SkipWithError("the very first swipe is measured before any other case starts SpringBoard in this process");
        return;
    }
    double copies = 0, begins = 0, faults = 0, copied = 0;
    for (auto _ : state) {
        FirstBegin measured = firstBeginInChild(displayed);
        state.SetIterationTime(measured.begin);
        copies += measured.copy;
        begins += measured.begin;
        faults += static_cast<double>(measured.faults);
        copied += static_cast<double>(measured.copied);
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["faults"] = faults / iterations;
    state.counters["x_memcpy"] = begins / copies;
    state.counters["memcpy_ms"] = copies / iterations * 1e3;
    if (displayed)
        state.counters["copied"] = copied / iterations;
}

void SwipeBeginVeryFirst(benchmark::State& state) { firstBegins(state, false); }
void SwipeBeginVeryFirstOnDisplay(benchmark::State& state) { firstBegins(state, true); }
BENCHMARK(SwipeBeginVeryFirst)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SwipeBeginVeryFirstOnDisplay)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void SwipeBeginSwitchingOrder(benchmark::State& state)
{
    int applications = static_cast<int>(state.range(0));
    static Phone* phone = new Phone(applications);
    WindowFrames display(phone->springBoard()->window());
    bench::FramebufferCopy framebuffer;
    // Every application visited once, each with a swipe, so that each has a record and its
    // snapshot when the timed round comes back to it.
    int next = 0;
    auto visit = [&](auto&& timedBegin) {
        phone->play(launch(next));
        next = (next + 1) % applications;
        display.drawUntilStill();
        timedBegin();
        phone->drain();
        display.drawUntilStill();
        phone->play(swipe(sbsim::SwipeStage::End));
        phone->drain();
        display.drawUntilStill();
    };
    for (int i = 0; i < applications; ++i)
        visit([&] { phone->play(swipe(sbsim::SwipeStage::Begin)); });

    double copies = 0, begins = 0, faults = 0;
    std::uint64_t packsInBegins = 0;
    quartz::ImageResidencyCounts counted = quartz::imageResidencyCounts();
    std::size_t copiedBefore = display.compositor().statistics().framesCopied;
    for (auto _ : state) {
        visit([&] {
            copies += measureCopy(framebuffer);
            std::uint64_t packedBefore = quartz::imageResidencyCounts().packed;
            long faultsBefore = minorFaults();
            double elapsed = bench::secondsOf([&] { phone->play(swipe(sbsim::SwipeStage::Begin)); });
            faults += static_cast<double>(minorFaults() - faultsBefore);
            packsInBegins += quartz::imageResidencyCounts().packed - packedBefore;
            state.SetIterationTime(elapsed);
            begins += elapsed;
        });
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = begins / copies;
    state.counters["memcpy_ms"] = copies / iterations * 1e3;
    state.counters["packs"] = static_cast<double>(quartz::imageResidencyCounts().packed - counted.packed) / iterations;
    state.counters["packs_in_begin"] = static_cast<double>(packsInBegins) / iterations;
    state.counters["faults"] = faults / iterations;
    state.counters["copied"] = static_cast<double>(display.compositor().statistics().framesCopied - copiedBefore) / iterations;
}
// Each iteration draws a second or two of frames outside the timed part; a fixed count keeps
// the run short while every application is visited at least twice.
BENCHMARK(SwipeBeginSwitchingOrder)->ArgName("apps")->Arg(30)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
