#include "RunCommand.h"

#include "OwnNetwork.h"
#include "RunPaths.h"
#include "Scenario.h"
#include "Session.h"
#include "Simulator.h"
#include "Trace.h"

#include <quartz/Clock.h>

namespace sbsim {

int runRunCommand(const RunOptions& parsed, std::ostream& out, std::ostream& err)
{
    Session session("sbsim run", parsed.root, parsed.state, err);
    std::string message;
    if (parsed.clearSafeMode) {
        // A mistyped root has no marker to clear: saying it was cleared would hide the typo.
        if (!session.checkRoot(message)) {
            err << message << '\n';
            return ExitFailure;
        }
        if (!SafeMode(session.state()).clearStale()) {
            err << "sbsim run: cannot remove the safe-mode marker under " << session.state().string() << '\n';
            return ExitFailure;
        }
        if (parsed.file.empty())
            return ExitSuccess;
    }
    if (parsed.file.empty()) {
        err << "sbsim run: a scenario file is needed (sbsim run --help says how it is used)\n";
        return ExitUsage;
    }

    // The whole file is checked before anything runs or is written.
    ScenarioFileFailure failure = ScenarioFileFailure::Invalid;
    std::optional<Scenario> scenario = readScenarioFile(parsed.file, message, &failure);
    if (!scenario) {
        err << "sbsim run: " << message << '\n';
        return failure == ScenarioFileFailure::Unreadable ? ExitUnreadable : ExitUsage;
    }
    if (!session.checkRoot(message)) {
        err << message << '\n';
        return ExitFailure;
    }

    std::filesystem::path framesFolder = parsed.frames ? std::filesystem::path(*parsed.frames)
        : parsed.trace == "-"                          ? std::filesystem::path(".")
                                                       : std::filesystem::path(parsed.trace).parent_path();
    if (framesFolder.empty())
        framesFolder = ".";

    // Nothing is written before every output is known not to land on what the run reads.
    RunPaths paths;
    paths.readsRoot(parsed.root);
    paths.reads(parsed.file);
    if (parsed.trace != "-")
        paths.writes("the trace", parsed.trace);
    paths.writesFrames(*scenario, framesFolder);
    if (!paths.check(message)) {
        err << "sbsim run: " << message << '\n';
        return ExitUsage;
    }
    // A folder named for the frames is made, as the demo's is; the trace's own folder is there.
    if (parsed.frames && !makeOutputFolder(framesFolder, message)) {
        err << "sbsim run: " << message << '\n';
        return ExitFailure;
    }

    TraceOutput output;
    if (!output.open(parsed.trace, out, { parsed.file }, message)) {
        err << "sbsim run: " << message << '\n';
        return ExitFailure;
    }

    // Everything is checked: the run is about to play, still with one thread.
    if (parsed.ownNetwork && !playInOwnNetwork("sbsim run", err))
        return ExitFailure;

    Trace trace(output.stream(), [] { return CAClock::shared().now(); });
    SimulatorOptions options;
    options.framesFolder = framesFolder;
    session.prepare(options);
    bool ran = false;
    {
        Simulator simulator(*scenario, std::move(options), trace);
        ran = simulator.run(message);
    }
    int status = session.finish(ran);
    if (!ran) {
        err << "sbsim run: " << parsed.file << ": " << message << '\n';
        return ExitFailure;
    }
    if (!output.stream().flush()) {
        err << "sbsim run: the trace could not be written completely: "
            << (trace.failure().empty() ? "the output refused it" : trace.failure()) << '\n';
        return ExitFailure;
    }
    return status;
}

}
