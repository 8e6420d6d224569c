#include "WindowCommand.h"

#include "DemoScenario.h"
#include "RunPaths.h"
#include "Session.h"
#include "Simulator.h"
#include "Trace.h"
#include "WindowSession.h"

#include <quartz/Clock.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace sbsim {

int runWindowCommand(const WindowCommandOptions& parsed, std::ostream& out, std::ostream& err)
{
    double scale = parsed.scale;
    std::string message;
    Scenario scenario;
    if (parsed.file) {
        ScenarioFileFailure failure = ScenarioFileFailure::Invalid;
        std::optional<Scenario> read = readScenarioFile(*parsed.file, message, &failure);
        if (!read) {
            err << "sbsim window: " << message << '\n';
            return failure == ScenarioFileFailure::Unreadable ? ExitUnreadable : ExitUsage;
        }
        scenario = std::move(*read);
    } else {
        // The demo's set-up: its applications, its switcher and what it plays.
        ScenarioError invalid;
        std::optional<Scenario> demo = parseScenario(demoScenarioText(), invalid);
        if (!demo) {
            err << "sbsim window: the demo's scenario is not valid at " << invalid.pointer << ": " << invalid.expected << '\n';
            return ExitFailure;
        }
        scenario = std::move(*demo);
    }
    Session session("sbsim window", parsed.root, parsed.state, err);
    if (!session.checkRoot(message)) {
        err << message << '\n';
        return ExitFailure;
    }
    // The window starts from the set-up, or with --play from the steps played; the person
    // plays the rest.
    std::vector<Step> steps = std::move(scenario.steps);
    scenario.steps.clear();
    if (!parsed.play)
        steps.clear();

    bool toStandardOutput = parsed.trace && *parsed.trace == "-";
    std::ofstream file;
    std::ostringstream discarded;
    std::filesystem::path frames = parsed.frames ? std::filesystem::path(*parsed.frames)
        : parsed.trace && !toStandardOutput      ? std::filesystem::path(*parsed.trace).parent_path()
                                                 : std::filesystem::path(".");
    if (frames.empty())
        frames = ".";

    // The frames the person takes are named as they are taken; their folder may not lie among
    // what the window reads, nor the trace.
    RunPaths paths;
    paths.readsRoot(parsed.root);
    // The suites the window reads are the state folder's, where that is not the root.
    if (session.state() != session.root())
        paths.reads(session.state() / "Library" / "Preferences");
    if (parsed.file)
        paths.reads(*parsed.file);
    paths.writes("the frames folder", frames);
    if (parsed.trace && !toStandardOutput)
        paths.writes("the trace", *parsed.trace);
    if (!paths.check(message)) {
        err << "sbsim window: " << message << '\n';
        return ExitUsage;
    }
    // Before the extension loads or the trace says a word: a window with nowhere to open is
    // refused at once.
    if (auto problem = WindowSession::displayProblem()) {
        err << "sbsim window: " << *problem << '\n';
        return ExitFailure;
    }
    if (parsed.frames && !makeOutputFolder(frames, message)) {
        err << "sbsim window: " << message << '\n';
        return ExitFailure;
    }
    if (parsed.trace && !toStandardOutput) {
        errno = 0;
        file.open(*parsed.trace, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "sbsim window: cannot write the trace to " << *parsed.trace << ": " << std::strerror(errno ? errno : EIO) << '\n';
            return ExitFailure;
        }
    }
    std::ostream& traceStream = toStandardOutput ? out : parsed.trace ? static_cast<std::ostream&>(file) : discarded;
    // Without --trace the lines only feed the side panel; nothing keeps them.
    if (!parsed.trace)
        discarded.setstate(std::ios::badbit);
    Trace trace(traceStream, [] { return CAClock::shared().now(); });

    SimulatorOptions simulatorOptions;
    simulatorOptions.framesFolder = frames;
    simulatorOptions.preferences = PreferenceSource::Root;
    session.prepare(simulatorOptions);
    Simulator simulator(scenario, simulatorOptions, trace);
    if (!simulator.start(message)) {
        session.finish(false);
        err << "sbsim window: " << message << '\n';
        return ExitFailure;
    }
    // The person's suites may send the remote log anywhere; the window listens on this
    // machine only, and says so once rather than show a log that stays empty.
    if (!RemoteLogListener::isLoopback(simulator.remoteLogReceiver()))
        err << "sbsim window: the remote log goes to " << simulator.remoteLogReceiver()
            << ", where the window cannot listen; its lines are not in the trace\n";
    for (auto& step : steps) {
        if (!simulator.playStep(step, message)) {
            session.finish(false);
            err << "sbsim window: " << (parsed.file ? *parsed.file : std::string("the demo")) << ": " << message << '\n';
            return ExitFailure;
        }
    }

    WindowOptions options;
    options.scale = scale;
    options.framesFolder = frames;
    WindowSession window(simulator, scenario, trace, options);
    if (!window.open(message)) {
        session.finish(false);
        err << "sbsim window: " << message << '\n';
        return ExitFailure;
    }
    bool played = window.run(message);
    int ended = session.finish(played);
    if (!played)
        err << "sbsim window: " << message << '\n';
    if (parsed.trace && !traceStream) {
        err << "sbsim window: the trace could not be written completely: "
            << (trace.failure().empty() ? "the output refused it" : trace.failure()) << '\n';
        return ExitFailure;
    }
    return played ? ended : ExitFailure;
}

}
