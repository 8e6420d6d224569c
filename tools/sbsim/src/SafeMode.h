#pragma once

// Safe mode, as the substrate loader keeps it on the phone: a marker under the root says that
// extensions are loaded in a running simulator. It is written before the first extension is
// loaded and removed when the run ends cleanly, so a marker found at start means the last run
// died with extensions loaded; that start loads none, and the marker stays until a clean exit
// of that safe run or until it is cleared by hand (`sbsim run --clear-safe-mode`).

#include <filesystem>

namespace sbsim {

class SafeMode {
public:
    explicit SafeMode(const std::filesystem::path& root);

    // The marker's place under the root.
    const std::filesystem::path& markerPath() const { return m_marker; }
    // Whether the last run died with extensions loaded.
    bool markerPresent() const;
    // Written before loading. False when it cannot be written (a root without room for it);
    // the run then goes on without the protection rather than refusing to start.
    bool writeMarker() const;
    // Removed on a clean exit and by --clear-safe-mode. False when a marker stays behind.
    bool removeMarker() const;

private:
    std::filesystem::path m_marker;
};

}
