#pragma once

// A scenario for the simulated SpringBoard: the set-up of the phone and the steps to play,
// as the scenario file format describes them. Reading a scenario validates all of it before
// anything runs; a file that is not valid is refused with one line naming the file, the place
// in it as a JSON pointer, and what was expected there.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sbsim {

struct ScreenSettings {
    double width { 390 };
    double height { 844 };
    double scale { 3 };
    double safeAreaTop { 47 };
    std::int64_t orientation { 1 };
    // The phone's accessibility settings: reduce motion, and the screen reader being on.
    bool reduceMotion { false };
    bool voiceOver { false };
    bool dark { false };
};

struct RGB {
    std::uint8_t r { 0 };
    std::uint8_t g { 0 };
    std::uint8_t b { 0 };
};

struct AppInfo {
    std::string bundleID;
    std::string name;
    std::optional<RGB> color;
    // "appearance": "dark": the application's screen is dark in both of the phone's
    // appearances; "light" (the default) keeps it white.
    bool dark { false };
};

// A stored preference value: JSON true/false, a number (integers stay integers) or a string.
using PreferenceValue = std::variant<bool, std::int64_t, double, std::string>;
using PreferenceSuite = std::map<std::string, PreferenceValue>;

enum class StepKind {
    Swipe,
    Launch,
    Home,
    Play,
    Delete,
    Orientation,
    Post,
    Subtitle,
    Tap,
    Advance,
    Dump,
    Frame,
};

enum class SwipeStage {
    Begin,
    Update,
    End,
};

struct Step {
    StepKind kind { StepKind::Swipe };
    std::optional<double> at;
    // swipe, tap (the point)
    SwipeStage stage { SwipeStage::Begin };
    bool nullGesture { false };
    double x { 0 };
    double y { 0 };
    std::uint64_t phase { 0 };
    double peakSpeed { 0 };
    // launch, play, delete, subtitle (null for play and subtitle: no application)
    std::optional<std::string> bundleID;
    // orientation
    std::int64_t orientation { 1 };
    // post (a notification name), dump (a label), frame (a file name)
    std::string text;
    // advance
    double seconds { 0 };
};

struct Scenario {
    ScreenSettings screen;
    std::map<std::string, PreferenceSuite> defaults;
    std::vector<AppInfo> apps;
    // Recent layouts, most recent first; each the bundle identifiers of its display items.
    std::vector<std::vector<std::string>> switcher;
    std::optional<std::string> frontMost;
    std::optional<std::string> nowPlaying;
    // The remote-log receiver; absent: the simulator picks a free loopback address.
    std::optional<std::string> remoteLog;
    std::vector<Step> steps;

    const AppInfo* app(std::string_view bundleID) const;
};

struct ScenarioError {
    std::string pointer; // JSON pointer of the place, "" for the whole document
    std::string expected;
};

// Parses and validates a scenario. On failure, `error` says where and what was expected.
std::optional<Scenario> parseScenario(std::string_view json, ScenarioError& error);

// Why a scenario file was not read: it could not be read at all (missing, not readable, a
// folder, a pipe or a device), or it was read and is not a valid scenario.
enum class ScenarioFileFailure {
    Unreadable,
    Invalid,
};

// Reads a scenario file. On failure, `message` is the one line to show:
// "FILE: /steps/3/x: expected a number", and `failure` (when given) says which kind it is.
// Only a regular file of at most largestScenarioFile bytes is read; anything else is refused
// before a byte of it is read, so that a device or a pipe can neither fill the memory nor
// block the command.
std::optional<Scenario> readScenarioFile(const std::string& path, std::string& message, ScenarioFileFailure* failure = nullptr);

// The largest scenario file read: far beyond any hand-written or generated scenario, and far
// below what would strain the memory once parsed.
constexpr std::uintmax_t largestScenarioFile = 8 << 20;

// The largest screen a scenario may ask for, so that a frame never needs an absurd buffer.
constexpr double largestScreenSide = 4096;
constexpr double largestScale = 4;
// The most device pixels a screen may have (its sides in points times the scale, squared):
// 4096 by 4096, several times any phone's or tablet's, so that one frame stays within 64 MB.
constexpr double largestScreenPixels = 4096.0 * 4096.0;

}
