#pragma once

// The simulator's run of one scenario: it starts SpringBoard as the scenario sets it up,
// loads the extensions from the root's DynamicLibraries the way the substrate loader does,
// plays the steps on the virtual clock and writes what happens as a trace.
//
//     sbsim::Simulator simulator(scenario, { .root = root, .framesFolder = frames }, trace);
//     if (!simulator.run(message)) ... // exit status 1, with the message
//
// Everything the trace says comes from where it happens: notifications from the default
// center's post watcher (before observers run), system-log lines from NSLog's observer,
// launches, deletions, SpringBoard's own gesture callbacks and system search from
// SpringBoard's reports, haptics from the feedback generators' observer, announcements from
// the accessibility observer (only while the screen reader is on), remote-log datagrams
// from the loopback listener (after each step's other events), and loads from the loader.
//
// One run per process: SpringBoard, the clock and the loaded extensions are the process's.

#include "ExtensionSymbols.h"
#include "RemoteLogListener.h"
#include "Scenario.h"
#include "Trace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class SBFluidSwitcherGesture;
class SBFluidSwitcherGestureTransaction;
class SpringBoard;

namespace sbsim {

// Where the preference suites the extension reads come from. Either way they are played on
// in a private folder that goes with the simulator, so the root's own suites never change.
enum class PreferenceSource {
    // Made only from the scenario's defaults (a suite left out is absent): a replay.
    Scenario,
    // A copy of the root's Library/Preferences as it is at start: the window.
    Root,
};

struct SimulatorOptions {
    std::filesystem::path root;
    // Where the root's preference suites are read from (Root.h); empty: the root itself.
    std::filesystem::path state;
    std::filesystem::path framesFolder;
    PreferenceSource preferences { PreferenceSource::Scenario };
    // Safe mode: no extension is loaded, and the trace says so with a safeMode event.
    bool safeMode { false };
    // Runs just before the loader opens the first extension (the safe-mode marker is written).
    std::function<void()> beforeLoading;
    // Runs just before the loader opens each library.
    std::function<void(const std::filesystem::path&)> loading;
};

class Simulator {
public:
    Simulator(const Scenario&, SimulatorOptions, Trace&);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts SpringBoard and plays every step. False, with the message, when something fails
    // (a frame that cannot be written, a preference suite that cannot be stored, a listener
    // that cannot bind); the trace then holds everything up to the failure.
    bool run(std::string& message);

    // The same run a step at a time, for the interactive window: start() sets SpringBoard up
    // as the scenario says and loads the extensions; playStep() runs the clock up to the
    // step's time (if it has one), plays it and writes the remote-log lines it sent.
    bool start(std::string& message);
    bool playStep(const Step&, std::string& message);
    // Plays the step alone: the clock is not run to the step's time and the remote log is not
    // read. For a benchmark that times what the phone does apart from the simulator's own
    // listening; it drains the log itself afterwards.
    bool play(const Step&, std::string& message);
    // Writes the remote-log lines that arrived since the last step, as the clock moves on its own.
    void drainRemoteLog();

    // Null before start().
    SpringBoard* springBoard() const { return m_springBoard; }
    // The receiver the extension sends its remote log to (known after start()).
    const std::string& remoteLogReceiver() const { return m_receiver; }
    // Remote-log datagrams the system dropped before the simulator read them.
    std::uint64_t remoteLogLost() const { return m_lostReported; }
    // What the loaded extensions export.
    const ExtensionSymbols& symbols() const { return m_symbols; }

private:
    bool makePreferenceFolder(std::string& message);
    bool writePreferences(std::string& message);
    bool copyRootPreferences(std::string& message);
    bool chooseReceiver(std::string& message);
    // A path as the trace shows it: relative to the folder it lies in (the root, the frames folder).
    static std::string tracePath(const std::filesystem::path&, const std::filesystem::path& base);
    void loadExtensions();
    void installObservers();
    void removeObservers();
    void swipe(const Step&);
    void subtitle(const Step&);
    bool frame(const Step&, std::string& message);

    const Scenario& m_scenario;
    SimulatorOptions m_options;
    Trace& m_trace;
    RemoteLogListener m_listener;
    ExtensionSymbols m_symbols;
    SpringBoard* m_springBoard { nullptr };
    Ref<SBFluidSwitcherGestureTransaction> m_transaction;
    Ref<SBFluidSwitcherGesture> m_gesture;
    std::uint64_t m_swipes { 0 };
    bool m_observing { false };
    std::filesystem::path m_preferenceFolder;
    int m_preferenceCleanup { -1 };
    int m_preferenceOwner { -1 };
    std::string m_receiver;
    std::uint64_t m_lostReported { 0 };
    std::uint64_t m_foreignReported { 0 };
};

}
