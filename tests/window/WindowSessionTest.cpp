// A window session on SDL's dummy video driver, in this process, with the clock in the test's
// hands: SDL events pushed into the real loop give the same trace as `sbsim run` gives for the
// equivalent scenario, and the window's surface holds what the renderer draws.

#include "WindowSession.h"

#include "Scenario.h"
#include "Simulator.h"
#include "Trace.h"
#include "WindowTestSupport.h"

#include <quartz/Clock.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/SpringBoard.h>
#include <support/ImagePixels.h>
#include <uikit/UIWindow.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>

using namespace sbsim;
using namespace windowtest;

namespace {

const std::filesystem::path scenarioPath = std::filesystem::path(NIMBREL_SOURCE_DIR_FOR_TESTS) / "drag-and-flick.json";

void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

void pushKey(SDL_Keycode key)
{
    SDL_Event event {};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    push(event);
}

void pushButton(Uint32 type, int x, int y)
{
    SDL_Event event {};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    push(event);
}

void pushMotion(int x, int y)
{
    SDL_Event event {};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    push(event);
}

using support::Pixel;

// A pixel of the window's surface, in the form the renderer's pixels are read in; the window
// is opaque.
Pixel surfacePixel(SDL_Surface* surface, int x, int y)
{
    auto* place = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch
        + static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, place, surface->format->BytesPerPixel);
    std::uint8_t r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return { 255, r, g, b };
}

// What the haptic ring's stroke leaves: 90% white over what is drawn there.
Pixel underTheRing(const Pixel& drawn)
{
    auto mixed = [](int channel) { return static_cast<int>(std::lround(channel + (255 - channel) * 0.9)); };
    return { 255, mixed(drawn.r), mixed(drawn.g), mixed(drawn.b) };
}

// How many pixels of the rectangle differ between the surface and the image.
int differingPixels(SDL_Surface* surface, const CGImage& image, int left, int top, int right, int bottom)
{
    int differing = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            differing += surfacePixel(surface, x, y) != support::pixel(image, x, y);
    }
    return differing;
}

// The test scenario's set-up (its steps left out) in a simulator on a root of the test's own,
// and a window session over it on SDL's dummy driver, with the clock in the test's hands.
struct DummyWindow {
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    std::optional<Scenario> scenario;
    std::ostringstream traceText;
    std::unique_ptr<Trace> trace;
    std::unique_ptr<Simulator> simulator;
    double clock = 0;
    std::unique_ptr<WindowSession> session;

    DummyWindow() { makeNimbrelRoot(root); }

    // A failure fails the calling test: call it inside ASSERT_NO_FATAL_FAILURE. `receiver`
    // replaces the scenario's remote-log receiver, so that sessions can run side by side.
    void open(std::optional<std::string> receiver = std::nullopt)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string message;
        scenario = readScenarioFile(scenarioPath.string(), message);
        ASSERT_TRUE(scenario) << message;
        scenario->steps.clear();
        if (receiver)
            scenario->remoteLog = *receiver;
        trace = std::make_unique<Trace>(traceText, [] { return CAClock::shared().now(); });
        SimulatorOptions simulatorOptions;
        simulatorOptions.root = root;
        simulatorOptions.framesFolder = folder.path();
        simulator = std::make_unique<Simulator>(*scenario, simulatorOptions, *trace);
        ASSERT_TRUE(simulator->start(message)) << message;
        WindowOptions options;
        options.scale = 1;
        options.clock = [this] { return clock; };
        options.framesFolder = folder.path();
        session = std::make_unique<WindowSession>(*simulator, *scenario, *trace, options);
        ASSERT_TRUE(session->open(message)) << message;
    }

    // Moves the clock to `time` and runs the loop once.
    void pumpAt(double time)
    {
        clock = time;
        std::string message;
        ASSERT_TRUE(session->pumpOnce(message)) << message;
    }

    // The scenario's steps as events, up to the slow drag's second move: Mail in front, then a
    // flick from the bottom edge, (195,830) to (195,560) in 0.04 s; then Notes in front and a
    // slow drag towards Mail's cell, the finger still down.
    void dragTowardsMail()
    {
        pumpAt(0);
        pushKey('1');
        pumpAt(0.1);
        pushButton(SDL_MOUSEBUTTONDOWN, 195, 830);
        pumpAt(0.5);
        pushMotion(195, 700);
        pumpAt(0.52);
        pushMotion(195, 560);
        pumpAt(0.54);
        pushButton(SDL_MOUSEBUTTONUP, 195, 560);
        pumpAt(0.56);
        pushKey('2');
        pumpAt(1.5);
        pushButton(SDL_MOUSEBUTTONDOWN, 195, 830);
        pumpAt(2.0);
        pushMotion(200, 810);
        pumpAt(2.1);
        pushMotion(215, 760);
        pumpAt(2.3);
    }

    // The finger reaches Mail's cell: a haptic, and its ring at the pointer, 10 points out.
    void reachMailsCell()
    {
        pushMotion(234, 640);
        pumpAt(2.6);
    }

    // The finger lifts on the cell, and the clock runs to the scenario's end.
    void release()
    {
        pushButton(SDL_MOUSEBUTTONUP, 234, 640);
        pumpAt(3.0);
        pumpAt(4.0);
    }

    // The renderer's frame of the phone as it is now.
    Ref<CGImage> phoneFrame()
    {
        UIWindow* phone = simulator->springBoard()->window();
        phone->layoutIfNeeded();
        return quartz::renderLayerToImage(phone->layer(), 1, true);
    }

    SDL_Surface* surface() { return SDL_GetWindowSurface(session->window()); }
};

}

// The same gesture played as SDL events gives, line for line, the trace the built sbsim gives
// for the scenario, whose steps are the events at the same times and places with the peak
// speeds worked out by hand.
TEST(WindowSession, PushedMouseEventsGiveTheRunTrace)
{
    DummyWindow window;
    std::filesystem::path runTrace = window.folder.path() / "run.jsonl";
    ProcessResult reference
        = runProgram({ SBSIM_PATH, "run", scenarioPath.string(), "--trace", runTrace.string(), "--root", window.root.string() });
    ASSERT_EQ(reference.status, 0) << reference.err;

    ASSERT_NO_FATAL_FAILURE(window.open());
    window.dragTowardsMail();
    window.reachMailsCell();
    window.release();

    std::vector<nlohmann::json> expected = normalisedTrace(readFile(runTrace));
    std::vector<nlohmann::json> got = normalisedTrace(window.traceText.str());
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < std::max(expected.size(), got.size()); ++i) {
        SCOPED_TRACE("trace line " + std::to_string(i + 1));
        ASSERT_LT(i, got.size()) << "missing " << expected[i].dump();
        ASSERT_LT(i, expected.size()) << "extra " << got[i].dump();
        EXPECT_EQ(got[i], expected[i]);
    }
    // What the comparison rests on: the drag launched Mail from its cell, after the haptic.
    bool haptic = false;
    bool launched = false;
    for (auto& line : got) {
        if (line["event"] == "haptic" && line["t"] == 2.6)
            haptic = true;
        if (line["event"] == "launch" && line["bundleID"] == "com.example.mail" && line["t"] == 3)
            launched = haptic;
    }
    EXPECT_TRUE(launched);
}

// Mid-swipe the surface is the renderer's frame; once the finger reaches a cell the haptic
// ring is drawn over it at the pointer, 10 points out, and nothing is added inside it.
TEST(WindowSession, TheSurfaceHoldsTheFrameAndTheHapticRing)
{
    DummyWindow window;
    ASSERT_NO_FATAL_FAILURE(window.open("127.0.0.73"));
    window.dragTowardsMail();

    SDL_Surface* surface = window.surface();
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->w, 390);
    ASSERT_EQ(surface->h, 844);
    {
        SCOPED_TRACE("mid-swipe, the surface is the renderer's frame");
        Ref<CGImage> expected = window.phoneFrame();
        ASSERT_TRUE(expected);
        ASSERT_EQ(expected->pixelWidth(), 390);
        ASSERT_EQ(expected->pixelHeight(), 844);
        EXPECT_EQ(differingPixels(surface, *expected, 0, 0, 390, 844), 0);
    }

    window.reachMailsCell();
    EXPECT_NE(window.traceText.str().find("\"event\":\"haptic\""), std::string::npos) << "the finger reached the cell";
    Ref<CGImage> drawn = window.phoneFrame();
    EXPECT_TRUE(support::near(surfacePixel(surface, 244, 640), underTheRing(support::pixel(*drawn, 244, 640)), 1)) << "on the ring";
    EXPECT_EQ(surfacePixel(surface, 234, 640), support::pixel(*drawn, 234, 640)) << "well inside the ring";

    // Only what changed is put on the surface from frame to frame; after the launch's frames
    // the surface is still the session's last frame, pixel for pixel.
    window.release();
    ASSERT_NE(window.session->lastFrame(), nullptr);
    EXPECT_EQ(differingPixels(surface, *window.session->lastFrame(), 0, 0, 390, 844), 0) << "after the launch";
}

// T opens the side panel beside the phone, with the last launches, haptics and the rest; the
// phone's part of the window is still the phone's frame, and the panel is drawn dark.
TEST(WindowSession, TheSidePanelListsTheLastEventsBesideThePhone)
{
    DummyWindow window;
    ASSERT_NO_FATAL_FAILURE(window.open("127.0.0.75"));
    window.dragTowardsMail();
    window.reachMailsCell();
    window.release();

    pushKey('t');
    window.pumpAt(4.1);
    ASSERT_TRUE(window.session->panelShown());
    SDL_Surface* surface = window.surface();
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    EXPECT_EQ(surface->w, 390 + 300);
    EXPECT_EQ(surface->h, 844);
    const auto& lines = window.session->panelLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("notification HideNimbrelView"), std::string::npos) << lines.back();
    bool panelHasLaunch = false;
    bool panelHasHaptic = false;
    for (auto& line : lines) {
        panelHasLaunch |= line.find("launch com.example.mail") != std::string::npos;
        panelHasHaptic |= line.find("haptic style 1") != std::string::npos;
    }
    EXPECT_TRUE(panelHasLaunch);
    EXPECT_TRUE(panelHasHaptic);
    EXPECT_EQ(surfacePixel(surface, 100, 100), support::pixel(*window.phoneFrame(), 100, 100));
    Pixel panelCorner = surfacePixel(surface, 390 + 295, 840);
    EXPECT_LT(panelCorner.r + panelCorner.g + panelCorner.b, 3 * 64);
}

// A window made narrower than the phone's picture while a finger is down: the haptic ring near
// its right edge is drawn only where the surface has pixels (AddressSanitizer sees any write
// past it).
TEST(WindowSession, ARingAtTheRightEdgeOfASurfaceNarrowerThanThePictureStaysOnTheSurface)
{
    DummyWindow window;
    // Its own receiver, so that it can run beside the other session tests on the same scenario.
    ASSERT_NO_FATAL_FAILURE(window.open("127.0.0.76"));
    window.dragTowardsMail();

    // The window shrinks to end 2 points right of where the ring will be.
    SDL_SetWindowSize(window.session->window(), 236, 844);
    window.pumpAt(2.4);
    SDL_Surface* surface = window.surface();
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->w, 236);
    window.reachMailsCell();
    EXPECT_NE(window.traceText.str().find("\"event\":\"haptic\""), std::string::npos) << "the finger reached the cell";
    // The ring's left and lower sides, 10 points out, are drawn where the surface has them.
    surface = window.surface();
    Ref<CGImage> drawn = window.phoneFrame();
    for (auto [x, y] : { std::pair { 224, 640 }, std::pair { 234, 650 } }) {
        SCOPED_TRACE("at " + std::to_string(x) + ", " + std::to_string(y));
        EXPECT_TRUE(support::near(surfacePixel(surface, x, y), underTheRing(support::pixel(*drawn, x, y)), 1));
    }
    // What lies past the right edge is not drawn at all: not wrapped onto the left edge of the
    // rows below, and not past the surface's end.
    EXPECT_EQ(differingPixels(surface, *drawn, 0, 625, 12, 657), 0);
}
