// SpringBoard's start-up through the simulator with the real extension loaded from the staging
// root: the scenario's preferences stored, SpringBoard set up with its applications, the
// loader, the home screen and the switcher's views. A run is the process's, so each iteration
// forks a child that starts up once and reports how long start() took; the parse of the
// scenario happens before the fork and is not timed.
//
//     StartUp/apps:N          N applications with short names (N = 4 is the ordinary case)
//     StartUpWithALongName/chars:N
//                             four applications, one of them named with N characters
//
// Goal: both large cases in well under a second in the release build.

#include "InChild.h"
#include "NullBuffer.h"
#include "Timing.h"

#include <quartz/Clock.h>

#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

// Swallows the trace: the benchmark measures the start, not the writing of JSON.
nlohmann::json application(const std::string& bundleIdentifier, const std::string& name)
{
    return { { "bundleID", bundleIdentifier }, { "name", name } };
}

sbsim::Scenario scenarioWith(const nlohmann::json& apps)
{
    nlohmann::json scenario { { "remoteLog", "127.0.0.93" }, { "apps", apps }, { "steps", nlohmann::json::array() } };
    sbsim::ScenarioError error;
    std::optional<sbsim::Scenario> parsed = sbsim::parseScenario(scenario.dump(), error);
    if (!parsed)
        throw std::runtime_error("the benchmark's scenario does not parse");
    return *parsed;
}

// Starts SpringBoard in a child process and answers the seconds its start() took.
double startInChild(const sbsim::Scenario& scenario)
{
    double seconds = bench::inChild<double>([&] {
        bench::NullBuffer buffer;
        std::ostream sink(&buffer);
        sbsim::Trace trace(sink, [] { return CAClock::shared().now(); });
        sbsim::SimulatorOptions options;
        options.root = NIMBREL_STAGING_ROOT;
        // Never destroyed: the child ends at once, without tearing SpringBoard down.
        auto* simulator = new sbsim::Simulator(scenario, options, trace);
        std::string message;
        bool started = false;
        double elapsed = bench::secondsOf([&] { started = simulator->start(message); });
        return started ? elapsed : -1.0;
    });
    if (seconds < 0)
        throw std::runtime_error("the start-up failed in the child");
    return seconds;
}

void measure(benchmark::State& state, const sbsim::Scenario& scenario)
{
    for (auto _ : state)
        state.SetIterationTime(startInChild(scenario));
}

void StartUp(benchmark::State& state)
{
    nlohmann::json apps = nlohmann::json::array();
    for (int64_t i = 0; i < state.range(0); ++i)
        apps.push_back(application("com.example.app" + std::to_string(i), "App " + std::to_string(i)));
    measure(state, scenarioWith(apps));
}
BENCHMARK(StartUp)->ArgName("apps")->Arg(4)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);

void StartUpWithALongName(benchmark::State& state)
{
    nlohmann::json apps = nlohmann::json::array();
    apps.push_back(application("com.example.long", std::string(static_cast<std::size_t>(state.range(0)), 'W')));
    for (int i = 0; i < 3; ++i)
        apps.push_back(application("com.example.app" + std::to_string(i), "App " + std::to_string(i)));
    measure(state, scenarioWith(apps));
}
BENCHMARK(StartUpWithALongName)->ArgName("chars")->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);

}
