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

struct RGB8 {
    int r, g, b;
};

RGB8 surfacePixel(SDL_Surface* surface, int x, int y)
{
    auto* place = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch
        + static_cast<std::ptrdiff_t>(x) * surface->format->BytesPerPixel;
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, place, surface->format->BytesPerPixel);
    std::uint8_t r, g, b;
    SDL_GetRGB(pixel, surface->format, &r, &g, &b);
    return { r, g, b };
}

RGB8 imagePixel(const CGImage& image, int x, int y)
{
    std::uint32_t argb = image.pixelAt(x, y);
    return { static_cast<int>((argb >> 16) & 0xff), static_cast<int>((argb >> 8) & 0xff), static_cast<int>(argb & 0xff) };
}

// The test scenario's set-up (its steps left out) in a simulator on a root, and a window
// session over it on SDL's dummy driver, with the clock in the test's hands.
struct DummyWindow {
    std::optional<Scenario> scenario;
    std::ostringstream traceText;
    std::unique_ptr<Trace> trace;
    std::unique_ptr<Simulator> simulator;
    double clock = 0;
    std::unique_ptr<WindowSession> session;

    // A failure fails the calling test: call it inside ASSERT_NO_FATAL_FAILURE. `receiver`
    // replaces the scenario's remote-log receiver, so that sessions can run side by side.
    void open(const std::filesystem::path& root, const std::filesystem::path& frames, std::optional<std::string> receiver = std::nullopt)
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
        simulatorOptions.framesFolder = frames;
        simulator = std::make_unique<Simulator>(*scenario, simulatorOptions, *trace);
        ASSERT_TRUE(simulator->start(message)) << message;
        WindowOptions options;
        options.scale = 1;
        options.clock = [this] { return clock; };
        options.framesFolder = frames;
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
};

}

TEST(WindowSession, PushedMouseEventsGiveTheRunTraceAndTheSurfaceHoldsTheFrame)
{
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    makeNimbrelRoot(root);

    // The equivalent scenario, played by the built sbsim: its steps are the events below, at
    // the same times and places, with the peak speeds worked out by hand.
    ProcessResult reference = runProgram(
        { SBSIM_PATH, "run", scenarioPath.string(), "--trace", (folder.path() / "run.jsonl").string(), "--root", root.string() });
    ASSERT_EQ(reference.status, 0) << reference.err;

    DummyWindow window;
    ASSERT_NO_FATAL_FAILURE(window.open(root, folder.path()));
    Simulator& simulator = *window.simulator;
    WindowSession& session = *window.session;
    std::ostringstream& traceText = window.traceText;
    auto pumpAt = [&window](double time) { window.pumpAt(time); };
    pumpAt(0);

    // Mail in front, then a flick from the bottom edge: (195,830) to (195,560) in 0.04 s.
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

    // Notes in front, then a slow drag that ends on Mail's cell.
    pushKey('2');
    pumpAt(1.5);
    pushButton(SDL_MOUSEBUTTONDOWN, 195, 830);
    pumpAt(2.0);
    pushMotion(200, 810);
    pumpAt(2.1);
    pushMotion(215, 760);
    pumpAt(2.3);

    UIWindow* phone = simulator.springBoard()->window();
    SDL_Surface* surface = SDL_GetWindowSurface(session.window());
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->w, 390);
    ASSERT_EQ(surface->h, 844);
    // The pixels in which the surface differs from the frame: the window drawn from nothing, or
    // the frame given.
    auto differingFromFrame = [&](CGImage* given = nullptr) {
        phone->layoutIfNeeded();
        Ref<CGImage> expected = given ? Ref<CGImage>(given) : quartz::renderLayerToImage(phone->layer(), 1, true);
        EXPECT_TRUE(expected && expected->pixelWidth() == 390 && expected->pixelHeight() == 844);
        int differing = 0;
        for (int y = 0; expected && y < 844; ++y) {
            for (int x = 0; x < 390; ++x) {
                RGB8 want = imagePixel(*expected, x, y);
                RGB8 got = surfacePixel(surface, x, y);
                if (want.r != got.r || want.g != got.g || want.b != got.b)
                    ++differing;
            }
        }
        return differing;
    };
    EXPECT_EQ(differingFromFrame(), 0) << "mid-swipe, the surface is the renderer's frame";

    // The finger reaches the cell: a haptic, and its ring at the pointer, 10 points out.
    pushMotion(234, 640);
    pumpAt(2.6);
    {
        SCOPED_TRACE("the haptic ring");
        Ref<CGImage> drawn = quartz::renderLayerToImage(phone->layer(), 1, true);
        RGB8 under = imagePixel(*drawn, 244, 640);
        RGB8 got = surfacePixel(surface, 244, 640);
        // The ring mixes 90% white over what is drawn there.
        auto mixed = [](int channel) { return static_cast<int>(std::lround(channel + (255 - channel) * 0.9)); };
        EXPECT_NEAR(got.r, mixed(under.r), 1);
        EXPECT_NEAR(got.g, mixed(under.g), 1);
        EXPECT_NEAR(got.b, mixed(under.b), 1);
        // Well inside the ring nothing is added.
        RGB8 centre = surfacePixel(surface, 234, 640);
        RGB8 drawnCentre = imagePixel(*drawn, 234, 640);
        EXPECT_EQ(centre.r, drawnCentre.r);
        EXPECT_EQ(centre.g, drawnCentre.g);
        EXPECT_EQ(centre.b, drawnCentre.b);
    }
    pushButton(SDL_MOUSEBUTTONUP, 234, 640);
    pumpAt(3.0);
    pumpAt(4.0);
    // Only what changed is put on the surface from frame to frame; after the launch's frames
    // the surface is still the session's last frame, pixel for pixel.
    ASSERT_NE(session.lastFrame(), nullptr);
    EXPECT_EQ(differingFromFrame(session.lastFrame()), 0) << "after the launch";

    std::vector<nlohmann::json> expected = normalisedTrace(readFile(folder.path() / "run.jsonl"));
    std::vector<nlohmann::json> got = normalisedTrace(traceText.str());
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

    // T opens the side panel beside the phone, with the last launches, haptics and the rest.
    pushKey('t');
    pumpAt(4.1);
    ASSERT_TRUE(session.panelShown());
    surface = SDL_GetWindowSurface(session.window());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, 390 + 300);
    EXPECT_EQ(surface->h, 844);
    const auto& lines = session.panelLines();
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
    // The phone's part of the window is still the phone's frame; the panel is drawn dark.
    Ref<CGImage> frame = quartz::renderLayerToImage(phone->layer(), 1, true);
    RGB8 phonePixel = surfacePixel(surface, 100, 100);
    RGB8 framePixel = imagePixel(*frame, 100, 100);
    EXPECT_EQ(phonePixel.r, framePixel.r);
    EXPECT_EQ(phonePixel.g, framePixel.g);
    EXPECT_EQ(phonePixel.b, framePixel.b);
    RGB8 panelCorner = surfacePixel(surface, 390 + 295, 840);
    EXPECT_LT(panelCorner.r + panelCorner.g + panelCorner.b, 3 * 64);
}

// A window made narrower than the phone's picture while a finger is down: the haptic ring near
// its right edge is drawn only where the surface has pixels (AddressSanitizer sees any write
// past it).
TEST(WindowSession, ARingAtTheRightEdgeOfASurfaceNarrowerThanThePictureStaysOnTheSurface)
{
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    makeNimbrelRoot(root);
    // Its own receiver, so that it can run beside the other session tests on the same scenario.
    DummyWindow window;
    ASSERT_NO_FATAL_FAILURE(window.open(root, folder.path(), "127.0.0.76"));
    Simulator& simulator = *window.simulator;
    WindowSession& session = *window.session;
    std::ostringstream& traceText = window.traceText;
    auto pumpAt = [&window](double time) { window.pumpAt(time); };
    // A record of Mail, then Notes in front and a slow drag towards Mail's cell.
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

    // The window shrinks to end 2 points right of where the ring will be.
    SDL_SetWindowSize(session.window(), 236, 844);
    pumpAt(2.4);
    SDL_Surface* surface = SDL_GetWindowSurface(session.window());
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->w, 236);
    pushMotion(234, 640);
    pumpAt(2.6);
    EXPECT_NE(traceText.str().find("\"event\":\"haptic\""), std::string::npos) << "the finger reached the cell";
    // The ring's left and lower sides, 10 points out, are drawn where the surface has them:
    // 90% white over what is drawn there.
    surface = SDL_GetWindowSurface(session.window());
    Ref<CGImage> drawn = quartz::renderLayerToImage(simulator.springBoard()->window()->layer(), 1, true);
    auto mixed = [](int channel) { return static_cast<int>(std::lround(channel + (255 - channel) * 0.9)); };
    for (auto [x, y] : { std::pair { 224, 640 }, std::pair { 234, 650 } }) {
        SCOPED_TRACE("at " + std::to_string(x) + ", " + std::to_string(y));
        RGB8 under = imagePixel(*drawn, x, y);
        RGB8 got = surfacePixel(surface, x, y);
        EXPECT_NEAR(got.r, mixed(under.r), 1);
        EXPECT_NEAR(got.g, mixed(under.g), 1);
        EXPECT_NEAR(got.b, mixed(under.b), 1);
    }
    // What lies past the right edge is not drawn at all: not wrapped onto the left edge of the
    // rows below, and not past the surface's end.
    int wrapped = 0;
    for (int y = 625; y <= 656; ++y) {
        for (int x = 0; x < 12; ++x) {
            RGB8 want = imagePixel(*drawn, x, y);
            RGB8 got = surfacePixel(surface, x, y);
            wrapped += want.r != got.r || want.g != got.g || want.b != got.b;
        }
    }
    EXPECT_EQ(wrapped, 0);
}
