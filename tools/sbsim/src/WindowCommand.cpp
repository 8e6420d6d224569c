#include "WindowCommand.h"

#include "DemoScenario.h"
#include "Simulator.h"
#include "Trace.h"
#include "WindowSession.h"

#include <quartz/Clock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace sbsim {

namespace {

    constexpr const char* usage = "usage: sbsim window [SCENARIO] [--trace OUT] [--scale N] [--frames DIR] [--root DIR]";

    struct WindowArguments {
        std::optional<std::string> file;
        std::optional<std::string> trace;
        std::optional<std::string> scale;
        std::optional<std::string> frames;
        std::optional<std::string> root;
    };

    bool parse(const std::vector<std::string>& args, WindowArguments& parsed, std::string& error)
    {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            std::optional<std::string>* option = arg == "--trace" ? &parsed.trace
                : arg == "--scale"                                ? &parsed.scale
                : arg == "--frames"                               ? &parsed.frames
                : arg == "--root"                                 ? &parsed.root
                                                                  : nullptr;
            if (option) {
                if (i + 1 >= args.size()) {
                    error = "sbsim window: " + arg + " needs a value";
                    return false;
                }
                *option = args[++i];
                continue;
            }
            if (arg.size() > 1 && arg[0] == '-') {
                error = "sbsim window: unknown option " + arg;
                return false;
            }
            if (parsed.file) {
                error = "sbsim window: one scenario file, not both " + *parsed.file + " and " + arg;
                return false;
            }
            parsed.file = arg;
        }
        return true;
    }

}

int runWindowCommand(const std::vector<std::string>& args, const std::string& defaultRoot, std::ostream& out, std::ostream& err)
{
    WindowArguments parsed;
    std::string error;
    if (!parse(args, parsed, error)) {
        err << error << '\n' << usage << '\n';
        return 2;
    }
    double scale = 0;
    if (parsed.scale) {
        char* end = nullptr;
        scale = std::strtod(parsed.scale->c_str(), &end);
        if (end == parsed.scale->c_str() || *end || !(scale > 0) || scale > 8) {
            err << "sbsim window: --scale needs a number above 0 and at most 8, not " << *parsed.scale << '\n';
            return 2;
        }
    }

    std::string message;
    Scenario scenario;
    if (parsed.file) {
        std::optional<Scenario> read = readScenarioFile(*parsed.file, message);
        if (!read) {
            err << message << '\n';
            return 2;
        }
        scenario = std::move(*read);
    } else {
        // The demo's set-up: its applications, its switcher and what it plays.
        ScenarioError invalid;
        std::optional<Scenario> demo = parseScenario(demoScenarioText(), invalid);
        if (!demo) {
            err << "sbsim window: the demo's scenario is not valid at " << invalid.pointer << ": " << invalid.expected << '\n';
            return 1;
        }
        scenario = std::move(*demo);
    }
    // The window starts from the set-up; the person plays the rest.
    scenario.steps.clear();

    bool toStandardOutput = parsed.trace && *parsed.trace == "-";
    std::ofstream file;
    std::ostringstream discarded;
    if (parsed.trace && !toStandardOutput) {
        file.open(*parsed.trace, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "sbsim window: cannot write the trace to " << *parsed.trace << '\n';
            return 1;
        }
    }
    std::ostream& traceStream = toStandardOutput ? out : parsed.trace ? static_cast<std::ostream&>(file) : discarded;
    // Without --trace the lines only feed the side panel; nothing keeps them.
    if (!parsed.trace)
        discarded.setstate(std::ios::badbit);
    Trace trace(traceStream, [] { return CAClock::shared().now(); });

    std::filesystem::path frames = parsed.frames ? std::filesystem::path(*parsed.frames)
        : parsed.trace && !toStandardOutput      ? std::filesystem::path(*parsed.trace).parent_path()
                                                 : std::filesystem::path(".");
    if (frames.empty())
        frames = ".";

    SimulatorOptions simulatorOptions;
    simulatorOptions.root = parsed.root ? std::filesystem::path(*parsed.root) : std::filesystem::path(defaultRoot);
    simulatorOptions.framesFolder = frames;
    Simulator simulator(scenario, simulatorOptions, trace);
    if (!simulator.start(message)) {
        err << "sbsim window: " << message << '\n';
        return 1;
    }

    WindowOptions options;
    options.scale = scale;
    options.framesFolder = frames;
    WindowSession session(simulator, scenario, trace, options);
    if (!session.open(error)) {
        err << "sbsim window: " << error << '\n';
        return 1;
    }
    int status = session.run();
    if (status != 0)
        err << "sbsim window: " << session.message() << '\n';
    if (parsed.trace && !traceStream) {
        err << "sbsim window: the trace could not be written completely\n";
        return 1;
    }
    return status;
}

}
