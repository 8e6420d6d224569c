#pragma once

// The applications that the demo installs, written once: the demo's scenario lists them, and
// tools that measure what the demo shows (legibility) install the same ones, so that the
// router and the card they measure hold the demo's records.
//
//     std::string apps = sbsim::scenarioApplications(sbsim::demoApplications);
//     // [{"bundleID": "com.example.music", "name": "Music", "color": "#FA2D55"}, ...]

#include <span>
#include <string>
#include <string_view>

namespace sbsim {

struct ApplicationEntry {
    std::string_view bundleID;
    std::string_view name;
    // "#RRGGBB"
    std::string_view color;
    // The application keeps a dark screen in both appearances.
    bool dark { false };
};

// In the order the demo opens them; the last one opened stands in the rightmost cell.
inline constexpr ApplicationEntry demoApplications[] = {
    { "com.example.music", "Music", "#FA2D55" },
    { "com.example.mail", "Mail", "#2F7DF6" },
    { "com.example.notes", "Notes", "#F5B700" },
    { "com.example.photos", "Photos", "#AF52DE" },
    { "com.example.maps", "Maps", "#34C759" },
};

// The entries as a scenario file's "apps" array (JSON text).
std::string scenarioApplications(std::span<const ApplicationEntry>);

}
