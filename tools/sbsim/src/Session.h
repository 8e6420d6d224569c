#pragma once

// What `run`, `demo` and `window` set up alike around a simulator: the root's check, safe mode
// and its marker, and the trace's output. The preferences and the remote-log listener are the
// simulator's own (Simulator.h).
//
//     Session session("sbsim run", root, state, err);
//     std::string message;
//     if (!session.checkRoot(message))
//         return fail(message);                        // exit 1
//     SimulatorOptions options;
//     session.prepare(options);
//     bool played = play(options);
//     return session.finish(played);                   // 0, or 3 in safe mode

#include "ExitStatus.h"
#include "Root.h"
#include "SafeMode.h"
#include "Simulator.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sbsim {

class Session {
public:
    // The root whose extensions load, and the state folder that keeps the safe-mode markers and
    // the suites the window reads (empty: the root itself; see Root.h).
    Session(std::string command, std::filesystem::path root, std::filesystem::path state, std::ostream& err);

    const std::filesystem::path& root() const { return m_root; }
    const std::filesystem::path& state() const { return m_state; }
    // False, with the line to show, for a folder that is not a simulator root.
    bool checkRoot(std::string& message) const;

    // Sets the options' root and safe mode: a session after one that died loads nothing and
    // says so on standard error; otherwise it takes its marker before the first library.
    void prepare(SimulatorOptions&);
    bool inSafeMode() const { return m_safe; }

    // Ends the session cleanly: its marker goes, and a safe session that played to its end
    // clears safe mode. The status for a session that played: 0, or 3 in safe mode.
    int finish(bool played);

private:
    std::string m_command;
    std::filesystem::path m_root;
    std::filesystem::path m_state;
    std::ostream& m_err;
    SafeMode m_safeMode;
    // The markers of dead sessions seen at the start; a safe session clears these only.
    std::vector<SafeMode::Stale> m_stale;
    bool m_safe { false };
};

// Where a command writes its trace: a file, or standard output for "-".
class TraceOutput {
public:
    // Opens the output; false with the line to show. An output that is one of the inputs is
    // refused before anything is written to it.
    bool open(
        const std::string& path, std::ostream& standardOutput, const std::vector<std::filesystem::path>& inputs, std::string& message);
    std::ostream& stream() { return m_stream ? *m_stream : m_file; }

private:
    std::ofstream m_file;
    std::ostream* m_stream { nullptr };
};

// Makes the folder a command writes its pictures to, with the folders above it, as a person
// naming a new folder expects. False, with the line to show (the system's reason in it).
bool makeOutputFolder(const std::filesystem::path&, std::string& message);

// Whether two paths name one file (the same file, or the same place once made).
bool samePlace(const std::filesystem::path&, const std::filesystem::path&);

}
