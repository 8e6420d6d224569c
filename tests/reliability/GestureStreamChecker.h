#pragma once

// Plays streams of random events through the simulator, in this process, with the real
// extension loaded, and checks the router's and the overlay's invariants after every event:
//
// - the router holds at most five application cells and exactly one stack cell among its
//   subviews, the one it names as its stack cell;
// - the stack counter is the number of records last given to the router plus one when a
//   front-most application was flagged;
// - every cell shows a record that the record cache held when the cells were last filled;
// - once a swipe has ended, no showing has begun since (a swipe's begin or a posted
//   "ShowNimbrelView") and the clock has run past every animation, the overlay is hidden:
//   both presentation flags false, router, card and blur at alpha 0.
//
// The fill is seen through a hook on the router's population method, installed after the
// extension loads; the extension's state is read through the names it exports.
//
// One checker per process: SpringBoard, the clock and the loaded extension are the process's.

#include <Scenario.h>
#include <Simulator.h>
#include <Trace.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace reliability {

// Copies the extension and its filter (the .plist beside it) into the root's
// DynamicLibraries and makes the root's Preferences; returns the copied extension's path.
std::filesystem::path stageExtension(const std::filesystem::path& root, const std::filesystem::path& extension);

// The phone the streams play on: eight applications, a switcher of six layouts (one without
// items), one in front and one playing, on a small screen at scale 1 so that each show's
// screenshot stays cheap.
sbsim::Scenario streamScenario();

// A one-line account of a step, for failure messages.
std::string describe(const sbsim::Step&);

// Turns a source of random numbers into events of every kind the stream plays.
class StreamGenerator {
public:
    using Source = std::function<std::uint64_t()>;
    // A fixed-seed generator (splitmix64), the same on every machine.
    StreamGenerator(std::uint64_t seed, const sbsim::Scenario&);
    // Numbers from elsewhere (a fuzzer's bytes).
    StreamGenerator(Source, const sbsim::Scenario&);

    sbsim::Step next();

private:
    std::uint64_t pick(std::uint64_t count) { return count ? m_source() % count : 0; }
    std::string anyApp();
    double anyCoordinate(double middle);

    Source m_source;
    std::vector<std::string> m_apps;
    double m_width;
    double m_height;
};

class GestureStreamChecker {
public:
    GestureStreamChecker(const sbsim::Scenario&, const std::filesystem::path& root, std::ostream& traceOut);
    ~GestureStreamChecker();

    // Starts SpringBoard, loads the extension from the root and hooks the router's population.
    bool start(const std::filesystem::path& stagedExtension, std::string& message);
    // Plays one event and checks the invariants: "" when they hold, else what broke.
    std::string play(const sbsim::Step&);

    // The simulator the stream plays on (started by start()).
    sbsim::Simulator& simulator() { return *m_simulator; }

    std::size_t populations() const;
    std::size_t hiddenChecks() const { return m_hiddenChecks; }
    std::size_t shownSeen() const { return m_shownSeen; }

private:
    std::string check();
    std::string checkRouter();
    std::string checkHidden();

    const sbsim::Scenario& m_scenario;
    sbsim::Trace m_trace;
    std::unique_ptr<sbsim::Simulator> m_simulator;
    void* m_handle { nullptr };
    // The time of the last end of a swipe with no showing begun since.
    std::optional<double> m_endedAt;
    std::size_t m_hiddenChecks { 0 };
    std::size_t m_shownSeen { 0 };
};

}
