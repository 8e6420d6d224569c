#include "RunCommand.h"

#include "SafeMode.h"
#include "Scenario.h"
#include "Simulator.h"
#include "Trace.h"

#include <quartz/Clock.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace sbsim {

namespace {

    constexpr const char* usage = "usage: sbsim run FILE [--trace OUT] [--frames DIR] [--root DIR] [--clear-safe-mode]";

    struct RunArguments {
        std::string file;
        std::optional<std::string> trace;
        std::optional<std::string> frames;
        std::optional<std::string> root;
        bool clearSafeMode { false };
    };

    bool parse(const std::vector<std::string>& args, RunArguments& parsed, std::string& error)
    {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            std::optional<std::string>* option = arg == "--trace" ? &parsed.trace
                : arg == "--frames"                               ? &parsed.frames
                : arg == "--root"                                 ? &parsed.root
                                                                  : nullptr;
            if (option) {
                if (i + 1 >= args.size()) {
                    error = "sbsim run: " + arg + " needs a value";
                    return false;
                }
                *option = args[++i];
                continue;
            }
            if (arg == "--clear-safe-mode") {
                parsed.clearSafeMode = true;
                continue;
            }
            if (arg.size() > 1 && arg[0] == '-') {
                error = "sbsim run: unknown option " + arg;
                return false;
            }
            if (!parsed.file.empty()) {
                error = "sbsim run: one scenario file, not both " + parsed.file + " and " + arg;
                return false;
            }
            parsed.file = arg;
        }
        // Clearing safe mode is a command of its own when no scenario is given.
        if (parsed.file.empty() && !parsed.clearSafeMode) {
            error = "sbsim run: a scenario file is needed";
            return false;
        }
        return true;
    }

}

int runRunCommand(const std::vector<std::string>& args, const std::string& defaultRoot, std::ostream& out, std::ostream& err)
{
    RunArguments parsed;
    std::string error;
    if (!parse(args, parsed, error)) {
        err << error << '\n' << usage << '\n';
        return 2;
    }

    std::filesystem::path root = parsed.root ? std::filesystem::path(*parsed.root) : std::filesystem::path(defaultRoot);
    SafeMode safeMode(root);
    if (parsed.clearSafeMode) {
        if (!safeMode.removeMarker()) {
            err << "sbsim run: cannot remove the safe-mode marker " << safeMode.markerPath().string() << '\n';
            return 1;
        }
        if (parsed.file.empty())
            return 0;
    }

    // The whole file is checked before anything runs or is written.
    std::string message;
    std::optional<Scenario> scenario = readScenarioFile(parsed.file, message);
    if (!scenario) {
        err << message << '\n';
        return 2;
    }

    // A root without the loader's folder is a mistyped --root, not a phone without extensions:
    // the run would quietly load nothing and store preferences where nothing reads them.
    std::error_code rootError;
    if (!std::filesystem::is_directory(root / "Library" / "MobileSubstrate" / "DynamicLibraries", rootError)) {
        err << "sbsim run: " << root.string() << " is not a simulator root (it has no Library/MobileSubstrate/DynamicLibraries folder)\n";
        return 1;
    }

    bool toStandardOutput = !parsed.trace || *parsed.trace == "-";
    std::filesystem::path framesFolder = parsed.frames ? std::filesystem::path(*parsed.frames)
        : toStandardOutput                             ? std::filesystem::path(".")
                                                       : std::filesystem::path(*parsed.trace).parent_path();
    if (framesFolder.empty())
        framesFolder = ".";

    std::ofstream file;
    if (!toStandardOutput) {
        file.open(*parsed.trace, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "sbsim run: cannot write the trace to " << *parsed.trace << '\n';
            return 1;
        }
    }
    std::ostream& traceStream = toStandardOutput ? out : file;
    Trace trace(traceStream, [] { return CAClock::shared().now(); });

    SimulatorOptions options;
    options.root = root;
    options.framesFolder = framesFolder;
    options.safeMode = safeMode.markerPresent();
    if (options.safeMode)
        err << "sbsim run: safe mode: the last run ended with extensions loaded, so none is loaded (sbsim run --clear-safe-mode clears it)\n";
    else
        options.beforeLoading = [&safeMode] { safeMode.writeMarker(); };
    Simulator simulator(*scenario, std::move(options), trace);
    bool ran = simulator.run(message);
    // The run ended without dying, whether or not every step ran: the marker goes.
    safeMode.removeMarker();
    if (!ran) {
        err << "sbsim run: " << parsed.file << ": " << message << '\n';
        return 1;
    }
    if (!traceStream) {
        err << "sbsim run: the trace could not be written completely\n";
        return 1;
    }
    return 0;
}

}
