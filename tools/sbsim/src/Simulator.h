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
// SpringBoard's reports, haptics from the feedback generators' observer, remote-log datagrams
// from the loopback listener (after each step's other events), and loads from the loader.
//
// One run per process: SpringBoard, the clock and the loaded extensions are the process's.

#include "ExtensionSymbols.h"
#include "RemoteLogListener.h"
#include "Scenario.h"
#include "Trace.h"

#include <filesystem>
#include <string>

class SBFluidSwitcherGesture;
class SBFluidSwitcherGestureTransaction;
class SpringBoard;

namespace sbsim {

struct SimulatorOptions {
    std::filesystem::path root;
    std::filesystem::path framesFolder;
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

private:
    bool start(std::string& message);
    bool writePreferences(std::string& message);
    void loadExtensions();
    void installObservers();
    void removeObservers();
    bool play(const Step&, std::string& message);
    void swipe(const Step&);
    void subtitle(const Step&);
    bool frame(const Step&, std::string& message);
    void drainRemoteLog();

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
};

}
