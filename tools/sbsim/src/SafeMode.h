#pragma once

// Safe mode, as the substrate loader keeps it on the phone: a marker under the root says that
// a simulator has extensions loaded. Each session that loads extensions takes a marker of its
// own and holds a lock on it for as long as it lives; the marker names the libraries it is
// loading. A clean exit, Ctrl-C, SIGTERM and a closed trace pipe remove it. A marker whose lock
// nobody holds was left by a session that died (a crash, SIGKILL): the next start loads no
// extension. Markers of sessions still alive never count, so sessions run side by side freely.
// A stale marker stays until a safe session exits cleanly or it is cleared by hand
// (`sbsim run --clear-safe-mode`).

#include <filesystem>
#include <string>
#include <vector>

namespace sbsim {

class SafeMode {
public:
    explicit SafeMode(const std::filesystem::path& root);
    ~SafeMode();
    SafeMode(const SafeMode&) = delete;
    SafeMode& operator=(const SafeMode&) = delete;

    // What a session that died left behind: the marker and the libraries it named.
    struct Stale {
        std::filesystem::path marker;
        std::string libraries;
    };
    std::vector<Stale> staleMarkers() const;
    bool markerPresent() const { return !staleMarkers().empty(); }

    // Takes this session's marker, locked, before the first library is opened, and removes it
    // on the signals that end a session on purpose. False when it cannot be written (a root
    // without room for it, a read-only one), with the system's reason in `reason`; the session
    // then goes on without the protection.
    bool writeMarker(std::string* reason = nullptr);
    // Notes in the marker that the library is about to be opened.
    void noteLibrary(const std::filesystem::path& library);
    // Removes this session's own marker. False when it stays behind.
    bool removeMarker();
    // Removes what sessions killed while they made their markers left: a marker half made
    // under its temporary name that nobody holds any more. Such a one never counted as a
    // marker, since its session had not yet loaded anything.
    void sweepUnfinished() const;
    // Removes the markers of sessions that died. False when one stays behind.
    bool clearStale() const;
    // Removes these markers only, as a safe session saw them when it started: one that a
    // session left while it played is for the next start to see.
    bool clear(const std::vector<Stale>&) const;

    // The one line that says why nothing is loaded.
    static std::string explanation(const std::vector<Stale>&);

    // Where this session's marker is (empty before writeMarker).
    const std::filesystem::path& ownMarker() const { return m_own; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_own;
    std::string m_libraries;
    int m_fd { -1 };
    int m_cleanup { -1 };
};

}
