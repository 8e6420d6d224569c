#include "DemoCommand.h"

#include "ContactSheet.h"
#include "DemoScenario.h"
#include "SafeMode.h"
#include "Scenario.h"
#include "Simulator.h"
#include "Trace.h"

#include <quartz/Clock.h>
#include <quartz/Render/LayerRenderer.h>
#include <springboard/SpringBoard.h>
#include <uikit/UIScreen.h>
#include <uikit/UIWindow.h>

#include <filesystem>
#include <fstream>

namespace sbsim {

namespace {

    constexpr const char* usage = "usage: sbsim demo [--out DIR] [--root DIR]";

    const DemoFrame* captionedFrame(const std::string& file)
    {
        for (auto& frame : demoFrames()) {
            if (frame.file == file)
                return &frame;
        }
        return nullptr;
    }

}

int runDemoCommand(const std::vector<std::string>& args, const std::string& defaultRoot, std::ostream& out, std::ostream& err)
{
    std::filesystem::path folder = "demo";
    std::filesystem::path root = defaultRoot;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--out" || args[i] == "--root") && i + 1 < args.size()) {
            (args[i] == "--out" ? folder : root) = args[i + 1];
            ++i;
            continue;
        }
        err << "sbsim demo: unexpected argument " << args[i] << '\n' << usage << '\n';
        return 2;
    }

    ScenarioError scenarioError;
    std::optional<Scenario> scenario = parseScenario(demoScenarioText(), scenarioError);
    if (!scenario) {
        // The scenario is part of the program, so this is the program's fault, not the user's.
        err << "sbsim demo: the built-in scenario is not valid: " << scenarioError.pointer << ": " << scenarioError.expected << '\n';
        return 1;
    }

    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        err << "sbsim demo: cannot make the folder " << folder.string() << ": " << made.message() << '\n';
        return 1;
    }
    std::filesystem::path tracePath = folder / "trace.jsonl";
    std::ofstream traceFile(tracePath, std::ios::binary | std::ios::trunc);
    if (!traceFile) {
        err << "sbsim demo: cannot write the trace to " << tracePath.string() << '\n';
        return 1;
    }
    Trace trace(traceFile, [] { return CAClock::shared().now(); });

    // The demo loads extensions as a run does, so it keeps the same safe-mode marker.
    SafeMode safeMode(root);
    SimulatorOptions options;
    options.root = root;
    options.framesFolder = folder;
    options.safeMode = safeMode.markerPresent();
    if (options.safeMode)
        err << "sbsim demo: safe mode: the last run ended with extensions loaded, so none is loaded (sbsim run --clear-safe-mode clears "
               "it)\n";
    else
        options.beforeLoading = [&safeMode] { safeMode.writeMarker(); };

    CGSize screen = CGSizeMake(scenario->screen.width, scenario->screen.height);
    ContactSheet sheet(screen);
    // The same moments in the dark appearance: each is drawn again with the screen dark.
    ContactSheet darkSheet(screen);
    std::string message;
    bool ran = true;
    {
        Simulator simulator(*scenario, std::move(options), trace);
        ran = simulator.start(message);
        for (std::size_t i = 0; ran && i < scenario->steps.size(); ++i) {
            const Step& step = scenario->steps[i];
            ran = simulator.playStep(step, message);
            if (!ran || step.kind != StepKind::Frame)
                continue;
            // The sheet's picture is the same moment drawn again at one point a pixel: the
            // frame scaled down, without resampling the full-size picture.
            const DemoFrame* captioned = captionedFrame(step.text);
            UIWindow* window = simulator.springBoard()->window();
            Ref<CGImage> small = quartz::renderLayerToImage(window->layer(), 1, true);
            long style = UIScreen::mainScreen()->userInterfaceStyle();
            UIScreen::setUserInterfaceStyle(UIScreen::userInterfaceStyleDark);
            Ref<CGImage> dark = quartz::renderLayerToImage(window->layer(), 1, true);
            UIScreen::setUserInterfaceStyle(style);
            if (!small || !dark) {
                message = "frame " + step.text + " could not be drawn for the contact sheets";
                ran = false;
                continue;
            }
            sheet.add(small, captioned ? captioned->caption : step.text);
            darkSheet.add(dark, captioned ? captioned->caption : step.text);
        }
    }
    safeMode.removeMarker();
    if (!ran) {
        err << "sbsim demo: " << message << '\n';
        return 1;
    }
    if (!traceFile.flush()) {
        err << "sbsim demo: the trace could not be written completely\n";
        return 1;
    }

    std::string error;
    if (!sheet.write(folder / "contact-sheet.png", error) || !darkSheet.write(folder / "contact-sheet-dark.png", error)) {
        err << "sbsim demo: " << error << '\n';
        return 1;
    }
    out << "sbsim demo: the pictures are in " << std::filesystem::absolute(folder).lexically_normal().string()
        << " (contact-sheet.png, contact-sheet-dark.png and " << sheet.count() << " frames; trace.jsonl beside them)\n";
    return 0;
}

}
