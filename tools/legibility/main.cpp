// Measures how well the overlay's controls and the card's text stand out from what lies around
// them, as drawn:
//
//     legibility [--root DIR]
//
// For each of the screens the overlay is seen over (the home screen, a white application and
// a dark one), in the light and the dark appearance, the simulator installs the demo's
// applications (and one dark application of its own), opens the router with the real
// extension, selects the cell at the right, waits until everything has settled and draws the
// screen. Each measured element (the three button symbols, the selected cell's ring, the
// preview card's name and its bundle identifier) is found by drawing the screen again with
// only that element white and then black: the pixels that change are its own. Its contrast
// ratio is the accessibility guidelines' one, (L1 + 0.05) / (L2 + 0.05) of relative
// luminances, between the mean of its own pixels (where it covers at least half the pixel)
// and the mean of a band 2 points wide just outside its outline. Marks need 3:1, text 4.5:1.
//
// Each case runs in a child process, as SpringBoard and the clock belong to the process. The
// table goes to standard output, then the worst case of each element in each appearance.

#include "DemoApplications.h"
#include "ExitStatus.h"
#include "Scenario.h"
#include "Simulator.h"
#include "Trace.h"

#include <quartz/CAShapeLayer.h>
#include <quartz/Clock.h>
#include <quartz/Image.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/SpringBoard.h>
#include <uikit/UIButton.h>
#include <uikit/UIColor.h>
#include <uikit/UILabel.h>
#include <uikit/UIView.h>
#include <uikit/UIWindow.h>

#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double scale = 3;
constexpr double bandPoints = 2;

// A dark application of the tool's own: the demo's are all white under their headers.
constexpr sbsim::ApplicationEntry darkApplication { "com.example.clock", "Clock", "#FF9F0A", true };

// The screen under the overlay: the home screen, or the application launched last.
struct Screen {
    const char* name;
    std::optional<std::string_view> application;
};

const Screen screens[] = {
    { "home", std::nullopt },
    { "white", sbsim::demoApplications[1].bundleID },
    { "dark", darkApplication.bundleID },
};

struct Case {
    const Screen* screen;
    const char* appearance;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const char* appearance : { "light", "dark" }) {
        for (const Screen& screen : screens)
            cases.push_back({ &screen, appearance });
    }
    return cases;
}

constexpr const char* elements[] = { "previous", "search", "close", "ring", "name", "bundleID" };

// The demo's applications, their records made by a swipe over each, then the screen.
std::string scenarioText(const Case& c, int index)
{
    std::vector<sbsim::ApplicationEntry> applications(std::begin(sbsim::demoApplications), std::end(sbsim::demoApplications));
    applications.push_back(darkApplication);
    std::ostringstream text;
    text << R"({"remoteLog": "127.0.77.)" << (index + 1) << R"(", "screen": {"appearance": ")" << c.appearance << R"("},
  "apps": )"
         << sbsim::scenarioApplications(applications) << R"(,
  "steps": [)";
    for (const sbsim::ApplicationEntry& app : sbsim::demoApplications) {
        text << R"({"launch": ")" << app.bundleID << R"("}, {"swipe": "begin", "x": 195, "y": 840}, {"advance": 0.1},)"
             << R"({"swipe": "end", "x": 195, "y": 840}, {"advance": 1},)";
    }
    if (c.screen->application)
        text << R"({"launch": ")" << *c.screen->application << R"("},)";
    else
        text << R"({"home": true},)";
    // Open until fully shown; the finger then goes to a cell (see measure).
    text << R"({"swipe": "begin", "x": 195, "y": 840}, {"advance": 1}]})";
    return text.str();
}

double linear(int channel)
{
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::uint32_t argb)
{
    return 0.2126 * linear(static_cast<int>((argb >> 16) & 0xff)) + 0.7152 * linear(static_cast<int>((argb >> 8) & 0xff))
        + 0.0722 * linear(static_cast<int>(argb & 0xff));
}

Ref<CGImage> draw(SpringBoard* springBoard)
{
    springBoard->window()->layoutIfNeeded();
    return quartz::renderLayerToImage(springBoard->window()->layer(), scale, true);
}

// The contrast of the element that `paint` colours (true: white, false: black), or nothing when
// it draws no pixel.
std::optional<double> contrast(
    SpringBoard* springBoard, const CGImage& shown, const std::function<void(bool)>& paint, const std::function<void()>& restore)
{
    paint(true);
    Ref<CGImage> white = draw(springBoard);
    paint(false);
    Ref<CGImage> black = draw(springBoard);
    restore();
    if (!white || !black)
        return std::nullopt;
    int w = shown.pixelWidth();
    int h = shown.pixelHeight();
    std::vector<double> change(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    double most = 0;
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double d = luminance(white->pixelAt(x, y)) - luminance(black->pixelAt(x, y));
            change[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = d;
            if (d > 0.002) {
                most = std::max(most, d);
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return std::nullopt;
    auto at = [&](int x, int y) { return change[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]; };
    int reach = static_cast<int>(std::lround(bandPoints * scale));
    double glyphSum = 0, bandSum = 0;
    std::size_t glyphCount = 0, bandCount = 0;
    for (int y = std::max(0, top - reach); y <= std::min(h - 1, bottom + reach); ++y) {
        for (int x = std::max(0, left - reach); x <= std::min(w - 1, right + reach); ++x) {
            double d = at(x, y);
            if (d >= 0.5 * most) {
                glyphSum += luminance(shown.pixelAt(x, y));
                ++glyphCount;
                continue;
            }
            if (d > 0.04 * most)
                continue; // the outline's soft edge belongs to neither
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy) {
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (dx * dx + dy * dy > reach * reach || nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    near = at(nx, ny) > 0.04 * most;
                }
            }
            if (near) {
                bandSum += luminance(shown.pixelAt(x, y));
                ++bandCount;
            }
        }
    }
    if (!glyphCount || !bandCount)
        return std::nullopt;
    double glyph = glyphSum / static_cast<double>(glyphCount);
    double band = bandSum / static_cast<double>(bandCount);
    return (std::max(glyph, band) + 0.05) / (std::min(glyph, band) + 0.05);
}

Ref<Object> ask(Object* object, const char* selector)
{
    SEL sel = sel_registerName(selector);
    if (!object || !object->respondsToSelector(sel))
        return nullptr;
    return msgSend<Ref<Object>>(object, sel);
}

// Plays the case and writes one line: the screen, the appearance and each element's ratio
// (or "-" for one that was not drawn).
int measure(const Case& c, int index, const std::filesystem::path& root)
{
    sbsim::ScenarioError error;
    std::optional<sbsim::Scenario> scenario = sbsim::parseScenario(scenarioText(c, index), error);
    if (!scenario) {
        std::cerr << "legibility: the built-in scenario is invalid at " << error.pointer << ": expected " << error.expected << '\n';
        return sbsim::ExitFailure;
    }
    std::ostringstream discarded;
    sbsim::Trace trace(discarded, [] { return CAClock::shared().now(); });
    sbsim::SimulatorOptions options;
    options.root = root;
    options.framesFolder = std::filesystem::temp_directory_path();
    sbsim::Simulator simulator(*scenario, std::move(options), trace);
    std::string message;
    if (!simulator.start(message)) {
        std::cerr << "legibility: " << message << '\n';
        return sbsim::ExitFailure;
    }
    for (const sbsim::Step& step : scenario->steps) {
        if (!simulator.playStep(step, message)) {
            std::cerr << "legibility: " << message << '\n';
            return sbsim::ExitFailure;
        }
    }
    SpringBoard* springBoard = simulator.springBoard();
    Object* router = simulator.symbols().object("router");
    Object* container = simulator.symbols().object("container");
    if (!router || !container) {
        std::cerr << "legibility: the extension built no overlay (is Nimbrel.dylib in " << root.string() << "?)\n";
        return sbsim::ExitFailure;
    }
    // The finger moves onto the last application cell and stays until the card's cross-fade
    // has ended.
    Ref<Object> cellObjects = ask(router, "reusableRouterCells");
    auto* cellArray = objectCast<NSArray>(cellObjects.get());
    auto* lastCell = cellArray && cellArray->count() ? objectCast<UIView>(cellArray->lastObject()) : nullptr;
    if (lastCell) {
        springBoard->window()->layoutIfNeeded();
        CGRect frame = lastCell->convertRectToView(lastCell->bounds(), nullptr);
        sbsim::Step move;
        move.kind = sbsim::StepKind::Swipe;
        move.stage = sbsim::SwipeStage::Update;
        move.phase = 2;
        move.x = CGRectGetMidX(frame);
        move.y = CGRectGetMidY(frame);
        sbsim::Step wait;
        wait.kind = sbsim::StepKind::Advance;
        wait.seconds = 0.6;
        if (!simulator.playStep(move, message) || !simulator.playStep(wait, message)) {
            std::cerr << "legibility: " << message << '\n';
            return sbsim::ExitFailure;
        }
    }
    Ref<CGImage> shown = draw(springBoard);
    if (!shown) {
        std::cerr << "legibility: the screen could not be drawn\n";
        return sbsim::ExitFailure;
    }

    std::map<std::string, std::optional<double>> ratios;
    for (auto [name, selector] : { std::pair { "previous", "goToPreviousAppButton" }, std::pair { "search", "searchButton" },
             std::pair { "close", "closeAppButton" } }) {
        Ref<Object> object = ask(router, selector);
        auto* button = objectCast<UIButton>(object.get());
        if (!button)
            continue;
        Ref<UIColor> tint = button->tintColor();
        ratios[name] = contrast(
            springBoard, *shown, [&](bool white) { button->setTintColor(white ? UIColor::whiteColor() : UIColor::blackColor()); },
            [&] { button->setTintColor(tint); });
    }

    Ref<Object> cellList = ask(router, "reusableRouterCells");
    if (auto* cells = objectCast<NSArray>(cellList.get())) {
        for (auto& cell : *cells) {
            Ref<Object> border = ask(cell.get(), "borderLayer");
            auto* ring = objectCast<CAShapeLayer>(border.get());
            if (!ring)
                continue;
            Ref<CGColor> stroke = ring->strokeColor();
            ratios["ring"] = contrast(
                springBoard, *shown,
                [&](bool white) { ring->setStrokeColor(white ? UIColor::whiteColor()->CGColor() : UIColor::blackColor()->CGColor()); },
                [&] { ring->setStrokeColor(stroke); });
            break;
        }
    }

    for (auto [name, selector] : { std::pair { "name", "applicationNameLabel" }, std::pair { "bundleID", "applicationBundleIDLabel" } }) {
        Ref<Object> labelObject = ask(container, selector);
        auto* label = objectCast<UILabel>(labelObject.get());
        if (!label)
            continue;
        Ref<UIColor> colour = label->textColor();
        ratios[name] = contrast(
            springBoard, *shown, [&](bool white) { label->setTextColor(white ? UIColor::whiteColor() : UIColor::blackColor()); },
            [&] { label->setTextColor(colour); });
    }

    std::cout << c.screen->name << ' ' << c.appearance;
    for (const char* name : elements) {
        auto found = ratios.find(name);
        if (found == ratios.end() || !found->second)
            std::cout << " -";
        else
            std::cout << ' ' << *found->second;
    }
    std::cout << std::endl;
    return sbsim::ExitSuccess;
}

}

int main(int argc, char** argv)
{
    CLI::App app { "legibility: prints the contrast ratio of each button symbol, the selection ring and the card's name and "
                   "bundle identifier over the home screen, a white and a dark application in both appearances, then the worst "
                   "case of each." };
    app.name("legibility");
    std::filesystem::path root = NIMBREL_STAGING_ROOT;
    app.add_option("--root", root, "the simulator's root, with the extension installed (default: the build's staged root)")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, std::cout, std::cerr);
    } catch (const CLI::ParseError& e) {
        std::cerr << "legibility: " << e.what() << " (legibility --help says how it is used)\n";
        return sbsim::ExitUsage;
    }

    const std::vector<Case> cases = allCases();
    std::cout << "screen appearance";
    for (const char* name : elements)
        std::cout << ' ' << name;
    std::cout << std::endl;
    std::map<std::string, std::map<std::string, double>> worst;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            std::perror("legibility: pipe");
            return sbsim::ExitFailure;
        }
        pid_t child = fork();
        if (child < 0) {
            std::perror("legibility: fork");
            return sbsim::ExitFailure;
        }
        if (child == 0) {
            close(pipeEnds[0]);
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[1]);
            int status = measure(cases[i], static_cast<int>(i), root);
            std::cout.flush();
            std::exit(status);
        }
        close(pipeEnds[1]);
        std::string line;
        char buffer[512];
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            line.append(buffer, static_cast<std::size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "legibility: the case " << cases[i].screen->name << ' ' << cases[i].appearance << " failed\n";
            return sbsim::ExitFailure;
        }
        std::cout << line << std::flush;
        std::istringstream fields(line);
        std::string screen, appearance;
        fields >> screen >> appearance;
        for (const char* name : elements) {
            std::string value;
            fields >> value;
            if (value == "-" || value.empty())
                continue;
            double ratio = std::stod(value);
            auto& slot = worst[appearance];
            auto found = slot.find(name);
            if (found == slot.end() || ratio < found->second)
                slot[name] = ratio;
        }
    }
    for (auto& [appearance, slot] : worst) {
        std::cout << "worst " << appearance;
        for (const char* name : elements) {
            auto found = slot.find(name);
            if (found == slot.end())
                std::cout << " -";
            else
                std::cout << ' ' << found->second;
        }
        std::cout << std::endl;
    }
    return sbsim::ExitSuccess;
}
