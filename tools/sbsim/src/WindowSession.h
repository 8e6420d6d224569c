#pragma once

// The interactive window: an SDL window that shows the phone's screen as the renderer draws it
// and turns the mouse and the keys into the simulator's steps (through WindowInput, which
// knows nothing of SDL). The simulator must have been started.
//
//     WindowSession session(simulator, scenario, trace, options);
//     if (!session.open(error)) ...
//     session.run(); // until Esc or the window is closed
//
// The quartz clock follows the session's clock (the wall clock unless the options give
// another), so springs and fades play at their real speed. A frame is drawn when something
// changed, while an animation runs, and while a haptic ring fades; otherwise the loop sleeps
// until the next event or the clock's next due callback.
//
// Tests replace the clock and call pumpOnce() themselves after pushing SDL events, so that
// every event is handled at a time they chose.

#include "Scenario.h"
#include "Simulator.h"
#include "Trace.h"
#include "WindowInput.h"

#include <quartz/Image.h>
#include <quartz/Render/CGContext.h>
#include <quartz/Render/Compositor.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

namespace sbsim {

struct WindowOptions {
    // Window pixels per screen point; 0 picks one that fits the display.
    double scale { 0 };
    // Seconds since the session opened; empty for the wall clock.
    std::function<double()> clock;
    // Where P writes its frames.
    std::filesystem::path framesFolder { "." };
    bool showPanel { false };
};

class WindowSession {
public:
    WindowSession(Simulator&, const Scenario&, Trace&, WindowOptions);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Initialises SDL's video and opens the window. False, with the reason, when it cannot.
    bool open(std::string& message);

    // Whether there is a display to open a window on, asked before anything loads or is
    // written: the line to show when none is named or the one named cannot be reached. A
    // driver the person chose with SDL_VIDEODRIVER is taken as it is, and started by open().
    static std::optional<std::string> displayProblem();
    // Names the one video driver for the display that is set, unless the person chose one.
    static void chooseDriver();

    // Moves the clock on, handles every waiting event and draws if something changed. False
    // once the session should end: Esc, the window closed, or a step that failed, which
    // `message` then names.
    bool pumpOnce(std::string& message);
    // Pumps until the end, sleeping while nothing happens. True when the session ended by
    // itself, false with the message when a step failed.
    bool run(std::string& message);

    SDL_Window* window() const { return m_window; }
    double scale() const { return m_scale; }
    bool panelShown() const { return m_showPanel; }
    // The last frame drawn of the phone's screen, at the window's scale.
    CGImage* lastFrame() const { return m_frame.get(); }
    // The lines the side panel shows, oldest first.
    const std::deque<std::string>& panelLines() const { return m_panelLines; }

private:
    double now() const;
    double eventTime(const SDL_Event&);
    void handle(const SDL_Event&);
    void perform(const std::vector<WindowCommand>&);
    PhoneState phoneState() const;
    void traceLine(const std::string& line);
    bool resize();
    void draw();
    // Pixels of the window's surface.
    struct SurfaceRect {
        int x { 0 };
        int y { 0 };
        int width { 0 };
        int height { 0 };
    };
    // Draws the haptic ring over the surface; the pixels it covered (none when it is gone).
    SurfaceRect drawRing(double time);
    void saveFrame();

    Simulator& m_simulator;
    const Scenario& m_scenario;
    Trace& m_trace;
    WindowOptions m_options;
    WindowInput m_input;
    SDL_Window* m_window { nullptr };
    bool m_ownsVideo { false };
    double m_scale { 1 };
    std::uint64_t m_startTicks { 0 };
    // The X server's time of the pointer event SDL is about to give, and the first such time
    // with the session time it stands for.
    std::optional<std::uint64_t> m_serverTime;
    std::optional<std::uint64_t> m_serverBase;
    double m_serverBaseSeconds { 0 };
    bool m_showPanel { false };
    bool m_dirty { true };
    bool m_quit { false };
    bool m_failed { false };
    // Why a step failed, kept from the event that played it until pumpOnce() hands it out.
    std::string m_message;
    // The window's own compositor, which keeps what it drew for the next frame.
    quartz::Compositor m_compositor;
    Ref<CGImage> m_frame;
    Ref<CGContext> m_frameContext;
    // The surface the whole frame was last shown on, and its size: another one is shown whole.
    SDL_Surface* m_shownSurface { nullptr };
    int m_shownWidth { 0 };
    int m_shownHeight { 0 };
    // Where the ring was drawn over the frame last time, to be covered again.
    SurfaceRect m_ringRect;
    std::deque<std::string> m_panelLines;
    double m_pointerX { 0 };
    double m_pointerY { 0 };
    // The haptic ring: where and when the last haptic was felt (a negative time: none).
    double m_ringX { 0 };
    double m_ringY { 0 };
    double m_ringTime { -1 };
    int m_savedFrames { 0 };
};

}
