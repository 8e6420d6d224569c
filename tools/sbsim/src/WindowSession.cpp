#include "WindowSession.h"

#include "FrameWriter.h"

#include <foundation/Foundation.h>
#include <quartz/CALayer.h>
#include <quartz/CATextLayer.h>
#include <quartz/Clock.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/SpringBoard.h>
#include <springboard/SpringBoardClasses.h>
#include <uikit/UIAccessibility.h>
#include <uikit/UIScreen.h>
#include <uikit/UIWindow.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

// Last, as it brings in Xlib and its macros.
#include <SDL_syswm.h>

// SDL's X11 video opens the message-bus library and, at quit, leaves one allocation of that
// library's own (about 1 KiB) unfreed; nothing here holds it or can free it. It is the one leak
// outside our code that a window session shows the leak checker, so in sanitizer builds it is
// named as known; every leak of our own is still reported.
// The sanitizer runtime looks this name up; nothing here calls it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace sbsim {

namespace {

    // The side panel's width in points and how many trace lines it keeps.
    constexpr double panelWidth = 300;
    constexpr std::size_t panelCapacity = 40;
    constexpr double panelLineHeight = 16;

    // The haptic ring: how long it shows and how it grows, in seconds and points.
    constexpr double ringDuration = 0.35;
    constexpr double ringStartRadius = 10;
    constexpr double ringEndRadius = 30;

    std::optional<std::string> identifierOf(SBApplication* application)
    {
        if (!application || !application->bundleIdentifier())
            return std::nullopt;
        return application->bundleIdentifier()->utf8();
    }

    // One short line of the panel for a trace event it shows, or nothing.
    std::optional<std::string> panelText(const nlohmann::json& line)
    {
        std::string event = line.value("event", "");
        auto field = [&](const char* name) -> std::string {
            auto it = line.find(name);
            if (it == line.end() || it->is_null())
                return "null";
            return it->is_string() ? it->get<std::string>() : it->dump();
        };
        std::string text;
        if (event == "notification")
            text = "notification " + field("name");
        else if (event == "launch")
            text = "launch " + field("bundleID");
        else if (event == "haptic")
            text = "haptic style " + field("style");
        else if (event == "remoteLog")
            text = "log " + field("text");
        else if (event == "nowPlaying")
            text = "now playing " + field("bundleID");
        else if (event == "frame")
            text = "frame " + field("path");
        else if (event == "frameFailed")
            text = "frame failed: " + field("reason");
        else if (event == "announcement")
            text = "says " + field("text");
        else
            return std::nullopt;
        char time[32];
        std::snprintf(time, sizeof time, "%7.2f  ", line.value("t", 0.0));
        return time + text;
    }

    std::uint32_t argbAt(const CGImage& image, int x, int y) { return image.pixelAt(x, y); }

    constexpr const char* noDisplayMessage = "no display: set DISPLAY or run it under Xvfb (xvfb-run -a sbsim window ...)";

    bool named(const char* variable)
    {
        const char* value = std::getenv(variable);
        return value && *value;
    }

    // Copies the part of an opaque image inside the rectangle (in the image's pixels) into the
    // surface at the pixel offset.
    void blit(SDL_Surface* surface, const CGImage& image, int left, const SDL_Rect& part)
    {
        int top = std::max(0, part.y), bottom = std::min({ image.pixelHeight(), surface->h, part.y + part.h });
        int from = std::max(0, part.x), to = std::min(image.pixelWidth(), part.x + part.w);
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
            for (int x = from; x < to && left + x < surface->w; ++x) {
                std::uint32_t argb = argbAt(image, x, y);
                std::uint32_t pixel = SDL_MapRGB(surface->format, (argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff);
                std::memcpy(
                    row + static_cast<std::ptrdiff_t>(left + x) * surface->format->BytesPerPixel, &pixel, surface->format->BytesPerPixel);
            }
        }
    }

    void blit(SDL_Surface* surface, const CGImage& image, int left)
    {
        blit(surface, image, left, { 0, 0, image.pixelWidth(), image.pixelHeight() });
    }

}

WindowSession::WindowSession(Simulator& simulator, const Scenario& scenario, Trace& trace, WindowOptions options)
    : m_simulator(simulator)
    , m_scenario(scenario)
    , m_trace(trace)
    , m_options(std::move(options))
    , m_input([&] {
        WindowInputSettings settings;
        settings.screenHeight = scenario.screen.height;
        for (auto& app : scenario.apps)
            settings.apps.push_back(app.bundleID);
        return settings;
    }())
    , m_showPanel(m_options.showPanel)
{
    m_trace.setObserver([this](const std::string& line) { traceLine(line); });
}

WindowSession::~WindowSession()
{
    m_trace.setObserver(nullptr);
    if (SpringBoard* springBoard = m_simulator.springBoard(); springBoard && springBoard->window()->frameCompositor() == &m_compositor)
        springBoard->window()->setFrameCompositor(nullptr);
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_ownsVideo)
        SDL_Quit();
}

double WindowSession::now() const
{
    if (m_options.clock)
        return m_options.clock();
    return static_cast<double>(SDL_GetTicks64() - m_startTicks) / 1000;
}

double WindowSession::eventTime(const SDL_Event& event)
{
    // Events are measured when they happened, not when the loop got round to them: SDL stamps
    // an event when it reads it, so events that waited out a slow frame would bunch together
    // and a slow drag could look like a flick. On X the server's own time of the pointer event
    // (which SDL hands over just before the event) is used; elsewhere SDL's stamp.
    if (m_options.clock)
        return m_options.clock();
    double stamped
        = static_cast<double>(static_cast<std::int64_t>(event.common.timestamp) - static_cast<std::int64_t>(m_startTicks)) / 1000;
    bool pointer = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
    if (!pointer || !m_serverTime)
        return stamped;
    std::uint64_t serverTime = *m_serverTime;
    m_serverTime.reset();
    if (!m_serverBase) {
        m_serverBase = serverTime;
        m_serverBaseSeconds = stamped;
    }
    return m_serverBaseSeconds + static_cast<double>(static_cast<std::int64_t>(serverTime - *m_serverBase)) / 1000;
}

std::optional<std::string> WindowSession::displayProblem()
{
    // A driver the person chose may need no display at all (offscreen); it is started when
    // the window opens.
    if (named("SDL_VIDEODRIVER"))
        return std::nullopt;
    if (!named("DISPLAY") && !named("WAYLAND_DISPLAY"))
        return std::string(noDisplayMessage);
    chooseDriver();
    // The display is reached once and let go, so that one that is named but not there (a
    // stale DISPLAY) is found before anything loads.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::string reason = SDL_GetError();
        const char* display = std::getenv(named("WAYLAND_DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY");
        return "cannot reach the display " + std::string(display) + " (" + reason + "); run it under Xvfb (xvfb-run -a sbsim window ...)";
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return std::nullopt;
}

void WindowSession::chooseDriver()
{
    // SDL tries its drivers in turn, and a driver that finds no server of its own kind says so
    // on standard error (Wayland's "XDG_RUNTIME_DIR is invalid or not set" under X): only the
    // driver for the display that is set is tried, unless the person chose one.
    // (Above the environment, where SDL would otherwise read an empty SDL_VIDEODRIVER as "all".)
    if (!named("SDL_VIDEODRIVER"))
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, named("WAYLAND_DISPLAY") ? "wayland,x11" : "x11", SDL_HINT_OVERRIDE);
}

bool WindowSession::open(std::string& message)
{
    if (!m_simulator.springBoard()) {
        message = "SpringBoard has not started";
        return false;
    }
    // The frames are drawn here already: the window's surface needs no GPU (nor a software
    // OpenGL) behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Without a display SDL falls back to a driver that draws nowhere, and the window would run
    // forever unseen. That fallback is refused unless the person asked for such a driver.
    bool driverChosen = named("SDL_VIDEODRIVER");
    // Asked first, so that SDL's own probing prints nothing unrelated.
    if (!driverChosen && !named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
        message = noDisplayMessage;
        return false;
    }
    chooseDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        message = std::string("cannot start SDL's video: ") + SDL_GetError();
        return false;
    }
    m_ownsVideo = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy");
    if (invisible && !driverChosen) {
        message = noDisplayMessage;
        return false;
    }

    m_scale = m_options.scale;
    if (!(m_scale > 0)) {
        // Nine tenths of the display's height, in quarter steps, and never larger than the
        // phone's own scale.
        SDL_Rect usable { 0, 0, 1280, 800 };
        SDL_GetDisplayUsableBounds(0, &usable);
        double fit = std::min(usable.h * 0.9 / m_scenario.screen.height, usable.w * 0.6 / m_scenario.screen.width);
        m_scale = std::clamp(std::floor(fit * 4) / 4, 0.25, m_scenario.screen.scale);
    }

    int width = static_cast<int>(std::ceil(m_scenario.screen.width * m_scale));
    int height = static_cast<int>(std::ceil(m_scenario.screen.height * m_scale));
    m_window = SDL_CreateWindow("sbsim", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!m_window) {
        message = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    m_startTicks = SDL_GetTicks64();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (m_showPanel && !resize()) {
        message = std::string("cannot size the window: ") + SDL_GetError();
        return false;
    }
    m_dirty = true;
    return true;
}

bool WindowSession::resize()
{
    int width = static_cast<int>(std::ceil((m_scenario.screen.width + (m_showPanel ? panelWidth : 0)) * m_scale));
    int height = static_cast<int>(std::ceil(m_scenario.screen.height * m_scale));
    SDL_SetWindowSize(m_window, width, height);
    m_dirty = true;
    return SDL_GetWindowSurface(m_window) != nullptr;
}

bool WindowSession::pumpOnce(std::string& message)
{
    if (!m_window)
        return false;
    double time = now();
    if (time > CAClock::shared().now()) {
        CAClock::shared().advanceTo(time);
        m_simulator.drainRemoteLog();
    }
    SDL_Event event;
    while (!m_quit && !m_failed && SDL_PollEvent(&event))
        handle(event);
    bool ringShows = m_ringTime >= 0 && CAClock::shared().now() - m_ringTime < ringDuration;
    if (m_dirty || CAClock::shared().hasRunningAnimations() || ringShows)
        draw();
    if (m_failed)
        message = m_message;
    return !m_quit && !m_failed;
}

bool WindowSession::run(std::string& message)
{
    while (pumpOnce(message)) {
        bool ringShows = m_ringTime >= 0 && CAClock::shared().now() - m_ringTime < ringDuration;
        if (m_dirty || CAClock::shared().hasRunningAnimations() || ringShows)
            continue;
        // Nothing moves: sleep until an event comes or the clock has something due.
        int wait = 100;
        if (auto due = CAClock::shared().nextDueTime())
            wait = std::clamp(static_cast<int>(std::ceil((*due - now()) * 1000)), 1, 100);
        SDL_WaitEventTimeout(nullptr, wait);
    }
    return !m_failed;
}

void WindowSession::handle(const SDL_Event& event)
{
    if (event.type == SDL_SYSWMEVENT) {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
            const XEvent& x = event.syswm.msg->msg.x11.event;
            if (x.type == ButtonPress || x.type == ButtonRelease)
                m_serverTime = x.xbutton.time;
            else if (x.type == MotionNotify)
                m_serverTime = x.xmotion.time;
        }
#endif
        return;
    }
    double time = eventTime(event);
    switch (event.type) {
    case SDL_QUIT:
        m_quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            m_dirty = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT)
            break;
        m_pointerX = event.button.x / m_scale;
        m_pointerY = event.button.y / m_scale;
        perform(m_input.mouseDown(time, m_pointerX, m_pointerY));
        break;
    case SDL_MOUSEMOTION:
        m_pointerX = event.motion.x / m_scale;
        m_pointerY = event.motion.y / m_scale;
        if (event.motion.state & SDL_BUTTON_LMASK)
            perform(m_input.mouseMove(time, m_pointerX, m_pointerY));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT)
            break;
        m_pointerX = event.button.x / m_scale;
        m_pointerY = event.button.y / m_scale;
        perform(m_input.mouseUp(time, m_pointerX, m_pointerY));
        break;
    case SDL_KEYDOWN:
        if (!event.key.repeat)
            perform(m_input.key(static_cast<int>(event.key.keysym.sym), phoneState()));
        break;
    default:
        break;
    }
}

PhoneState WindowSession::phoneState() const
{
    PhoneState state;
    state.frontMost = identifierOf(SBWorkspace::shared()->frontMostApplication());
    state.nowPlaying = identifierOf(SBMediaController::sharedInstance()->nowPlayingApplication());
    return state;
}

void WindowSession::perform(const std::vector<WindowCommand>& commands)
{
    for (auto& command : commands) {
        switch (command.kind) {
        case WindowCommand::Kind::Play:
            if (!m_simulator.playStep(command.step, m_message)) {
                m_failed = true;
                return;
            }
            // What plays changes nothing on the screen, so the trace and the panel say it.
            if (command.step.kind == StepKind::Play)
                m_trace.event("nowPlaying",
                    { { "bundleID",
                        command.step.bundleID ? nlohmann::ordered_json(*command.step.bundleID) : nlohmann::ordered_json(nullptr) } });
            m_dirty = true;
            break;
        case WindowCommand::Kind::SaveFrame:
            saveFrame();
            break;
        case WindowCommand::Kind::ToggleAppearance:
            UIScreen::setUserInterfaceStyle(UIScreen::mainScreen()->userInterfaceStyle() == UIScreen::userInterfaceStyleDark
                    ? UIScreen::userInterfaceStyleLight
                    : UIScreen::userInterfaceStyleDark);
            m_dirty = true;
            break;
        case WindowCommand::Kind::TogglePanel:
            m_showPanel = !m_showPanel;
            resize();
            break;
        case WindowCommand::Kind::ToggleReduceMotion:
            // Read by the extension at the next show, as a change in the phone's settings is.
            uikit::setReduceMotionEnabled(!UIAccessibilityIsReduceMotionEnabled());
            m_dirty = true;
            break;
        case WindowCommand::Kind::Quit:
            m_quit = true;
            return;
        }
    }
}

void WindowSession::traceLine(const std::string& line)
{
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return;
    if (parsed.value("event", "") == "haptic") {
        m_ringX = m_pointerX;
        m_ringY = m_pointerY;
        m_ringTime = CAClock::shared().now();
    }
    if (auto text = panelText(parsed)) {
        m_panelLines.push_back(*text);
        while (m_panelLines.size() > panelCapacity)
            m_panelLines.pop_front();
        if (m_showPanel)
            m_dirty = true;
    }
}

void WindowSession::saveFrame()
{
    UIWindow* window = m_simulator.springBoard()->window();
    window->layoutIfNeeded();
    std::filesystem::path path = m_options.framesFolder / ("window-" + std::to_string(++m_savedFrames) + ".png");
    std::string message;
    if (!writeFrame(window->layer(), m_scenario.screen.scale, path, message)) {
        // A frame that cannot be written is said where the person sees it (standard error and
        // the panel); the session goes on.
        std::fprintf(stderr, "sbsim window: %s\n", message.c_str());
        m_trace.event("frameFailed", { { "path", path.string() }, { "reason", message } });
        return;
    }
    m_trace.event("frame", { { "path", path.filename().string() } });
}

void WindowSession::draw()
{
    m_dirty = false;
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface)
        return;
    UIWindow* window = m_simulator.springBoard()->window();
    window->layoutIfNeeded();
    // The frame is kept, and the compositor draws into it only what changed; the surface takes
    // only those rectangles, and those the ring covered last time or covers now, unless it is
    // a surface it has not shown yet (a new or resized window).
    CGSize size = window->layer()->presentation().bounds.size;
    if (!m_frame || m_frame->size().width != size.width || m_frame->size().height != size.height) {
        m_frame = CGImage::create(size, m_scale, true);
        m_frameContext = m_frame ? CGContext::create(m_frame.get()) : nullptr;
    }
    if (m_frame) {
        m_compositor.renderFrame(window->layer(), m_frameContext.get());
        // Snapshots of views the frame shows as they are are copied from it.
        window->setFrameCompositor(&m_compositor);
    }
    bool whole = surface != m_shownSurface || surface->w != m_shownWidth || surface->h != m_shownHeight;
    m_shownSurface = surface;
    m_shownWidth = surface->w;
    m_shownHeight = surface->h;
    std::vector<SDL_Rect> changed;
    if (m_frame) {
        if (whole) {
            changed.push_back({ 0, 0, m_frame->pixelWidth(), m_frame->pixelHeight() });
        } else {
            for (const CGRect& rect : m_compositor.lastDamage())
                changed.push_back({ static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y), static_cast<int>(rect.size.width),
                    static_cast<int>(rect.size.height) });
            if (m_ringRect.width > 0)
                changed.push_back({ m_ringRect.x, m_ringRect.y, m_ringRect.width, m_ringRect.height });
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_LockSurface(surface);
    for (const SDL_Rect& rect : changed)
        blit(surface, *m_frame, 0, rect);

    if (m_showPanel) {
        Ref<CALayer> panel = CALayer::layer();
        panel->setFrame(CGRectMake(0, 0, panelWidth, m_scenario.screen.height));
        Ref<CGColor> background = CGColorCreateSRGB(0.11, 0.11, 0.13, 1);
        Ref<CGColor> foreground = CGColorCreateSRGB(0.86, 0.88, 0.92, 1);
        panel->setBackgroundColor(background);
        // The newest lines that fit, oldest at the top.
        std::size_t fits = static_cast<std::size_t>(std::max(0.0, (m_scenario.screen.height - 16) / panelLineHeight));
        std::size_t first = m_panelLines.size() > fits ? m_panelLines.size() - fits : 0;
        for (std::size_t i = first; i < m_panelLines.size(); ++i) {
            Ref<CATextLayer> text = make<CATextLayer>();
            text->setFrame(CGRectMake(8, 8 + static_cast<double>(i - first) * panelLineHeight, panelWidth - 16, panelLineHeight));
            text->setString(m_panelLines[i]);
            text->setFont({ .pointSize = 11 });
            text->setForegroundColor(foreground);
            panel->addSublayer(text);
        }
        if (Ref<CGImage> image = quartz::renderLayerToImage(panel.get(), m_scale, true); image && m_frame) {
            blit(surface, *image, m_frame->pixelWidth());
            changed.push_back({ m_frame->pixelWidth(), 0, image->pixelWidth(), image->pixelHeight() });
        }
    }

    m_ringRect = drawRing(CAClock::shared().now());
    if (m_ringRect.width > 0)
        changed.push_back({ m_ringRect.x, m_ringRect.y, m_ringRect.width, m_ringRect.height });
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (whole || m_showPanel)
        SDL_UpdateWindowSurface(m_window);
    else if (!changed.empty())
        SDL_UpdateWindowSurfaceRects(m_window, changed.data(), static_cast<int>(changed.size()));
}

WindowSession::SurfaceRect WindowSession::drawRing(double time)
{
    double age = time - m_ringTime;
    if (m_ringTime < 0 || age < 0 || age >= ringDuration)
        return {};
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    double progress = age / ringDuration;
    double radius = (ringStartRadius + (ringEndRadius - ringStartRadius) * progress) * m_scale;
    double thickness = 2.5 * m_scale;
    double opacity = 0.9 * (1 - progress);
    double cx = m_ringX * m_scale;
    double cy = m_ringY * m_scale;
    // The ring stays on the phone's picture, and never beyond the surface: a window made
    // smaller than the picture has a surface narrower than it.
    int phoneWidth = m_frame ? std::min(m_frame->pixelWidth(), surface->w) : surface->w;
    int left = std::max(0, static_cast<int>(cx - radius - thickness));
    int right = std::min(phoneWidth - 1, static_cast<int>(cx + radius + thickness));
    int top = std::max(0, static_cast<int>(cy - radius - thickness));
    int bottom = std::min(surface->h - 1, static_cast<int>(cy + radius + thickness));
    for (int y = top; y <= bottom; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        for (int x = left; x <= right; ++x) {
            double distance = std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius);
            double coverage = std::clamp(thickness / 2 + 0.5 - distance, 0.0, 1.0) * opacity;
            if (coverage <= 0)
                continue;
            std::uint8_t* place = row + static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel;
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, place, surface->format->BytesPerPixel);
            std::uint8_t r, g, b;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            auto mix = [&](std::uint8_t channel) { return static_cast<std::uint8_t>(std::lround(channel + (255 - channel) * coverage)); };
            pixel = SDL_MapRGB(surface->format, mix(r), mix(g), mix(b));
            std::memcpy(place, &pixel, surface->format->BytesPerPixel);
        }
    }
    if (right < left || bottom < top)
        return {};
    return { left, top, right - left + 1, bottom - top + 1 };
}

}
