#pragma once

// What the window makes of the mouse and the keys, with no window in sight: events go in with
// their times (seconds on the simulator's clock) and positions (screen points), and what comes
// out is what the simulator should do, as scenario steps, plus the window's own commands.
//
//     WindowInput input({ .screenHeight = 844, .apps = { "com.example.mail" } });
//     input.mouseDown(0.50, 195, 830);          // near the bottom edge: nothing yet
//     auto commands = input.mouseMove(0.55, 195, 800); // moved up: the swipe begins
//
// The mouse is the finger. A press within `edge` points of the bottom edge arms the switcher
// swipe; the first move up from there begins it (phase 1), every later move updates it (phase
// 2) and the release ends it (phase 3), each at the pointer's position. The peak speed sent
// with each is the largest speed of the gesture so far, each speed taken over the last few
// motion events (the press included), in points per second; so a slow drag stays under the
// extension's threshold and a fast flick goes past it, as on the phone. A press and release
// that moves less than `tapSlop` points and begins no swipe is a tap at the release.
//
// Keys: 1 to 9 then 0 launch the installed applications in order, H goes home, M toggles the
// now-playing application, D toggles the light and dark appearances, P asks for a PNG of the
// frame, T toggles the side panel, R toggles the phone's reduce-motion setting, Esc quits.
// Key codes are those of the characters (lower-case letters, digits, 27 for Esc).

#include "Scenario.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sbsim {

struct WindowCommand {
    enum class Kind {
        Play, // play `step` now
        SaveFrame,
        ToggleAppearance,
        TogglePanel,
        ToggleReduceMotion,
        Quit,
    };
    Kind kind { Kind::Play };
    Step step;
};

struct WindowInputSettings {
    double screenHeight { 844 };
    // The installed applications' bundle identifiers, in order.
    std::vector<std::string> apps;
    // How close to the bottom edge a press must be to arm the swipe.
    double edge { 40 };
    // How far a press may move and still be a tap.
    double tapSlop { 10 };
    // How many motion events (the newest included) each speed is measured over.
    std::size_t speedSamples { 4 };
};

// What the keys need to know of the phone as it is now.
struct PhoneState {
    std::optional<std::string> frontMost;
    std::optional<std::string> nowPlaying;
};

constexpr int escapeKey = 27;

class WindowInput {
public:
    explicit WindowInput(WindowInputSettings);

    std::vector<WindowCommand> mouseDown(double time, double x, double y);
    std::vector<WindowCommand> mouseMove(double time, double x, double y);
    std::vector<WindowCommand> mouseUp(double time, double x, double y);
    std::vector<WindowCommand> key(int code, const PhoneState&);

    // The gesture's peak speed so far (0 when no gesture is under way).
    double peakSpeed() const { return m_peakSpeed; }
    bool isSwiping() const { return m_began; }

private:
    struct Sample {
        double time;
        double x;
        double y;
    };
    void addSample(double time, double x, double y);
    WindowCommand swipe(SwipeStage, double x, double y) const;

    WindowInputSettings m_settings;
    bool m_pressed { false };
    bool m_armed { false };
    bool m_began { false };
    double m_pressX { 0 };
    double m_pressY { 0 };
    double m_peakSpeed { 0 };
    std::deque<Sample> m_samples;
};

}
