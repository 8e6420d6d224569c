// sbsim: the simulated SpringBoard's command line. One parser for every command: each answers
// --help, and the same mistake gets the same line and exit status 2 everywhere.

#include "DefaultsCommand.h"
#include "DemoCommand.h"
#include "RunCommand.h"
#include "Session.h"
#include "WindowCommand.h"

#include <limits.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr const char* exitStatuses = "Exit status: 0 when every step ran; 3 when it ran in safe mode (no extension loaded, after a "
                                     "run that died with extensions loaded); 2 for a wrong command line or an invalid scenario; 1 for "
                                     "any other failure.";

// The root a command acts on when none is named: NIMBREL_ROOT, else the root beside this
// program. In the build tree the program is bin/sbsim and the staged root is root/ beside
// bin/; in an install the package root is the folder that holds bin/.
std::filesystem::path defaultRoot()
{
    // A variable that is set but empty counts as unset, so NIMBREL_ROOT= falls through to the
    // search beside the program. A value that is not empty is returned as it is, without asking
    // isSimulatorRoot().
    if (const char* fromEnvironment = std::getenv("NIMBREL_ROOT"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    // readlink() writes no terminating null, so the string below is built from the returned length
    // n and not from the buffer alone.
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    // When the link cannot be read there is no program folder to start from, and the current
    // folder stands in.
    if (n <= 0)
        return ".";
    // Two steps up, from the program file to its folder and then to the folder above: /a/bin/sbsim
    // gives /a.
    std::filesystem::path above = std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().parent_path();
    // The staged root is tried first; with the program at /a/bin/sbsim that is /a/root, and /a
    // itself is the answer only when /a/root is not a simulator root.
    if (sbsim::isSimulatorRoot(above / "root"))
        return above / "root";
    return above;
}

// The command named on the command line, for the error line's prefix.
std::string commandNamed(int argc, char** argv)
{
    // Reads the raw arguments because it is called after parsing has failed. The first word that
    // matches wins, and with none the prefix is plain "sbsim".
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "run" || arg == "demo" || arg == "window" || arg == "defaults" || arg == "help")
            return "sbsim " + arg;
        // Steps over the option's value, so that in "--root demo run" the folder demo is not taken
        // for the command. The form --root=demo is a single word and matches nothing above.
        if (arg == "--root")
            ++i;
    }
    return "sbsim";
}

}

// Declares all the commands, parses once, then hands over to the one that was named. The option
// variables are bound by reference, so they live here for as long as the parser does, and the
// roots are settled only after parsing, when both places for --root are known.
int main(int argc, char** argv)
{
    CLI::App app { "sbsim: a simulated SpringBoard that loads the extensions of a root (a phone's Library/MobileSubstrate/"
                   "DynamicLibraries and Library/Preferences) and plays scenarios on it." };
    app.name("sbsim");
    // Exactly one command is needed; a bare "sbsim" is therefore a parse error and ends with the
    // usage status.
    app.require_subcommand(1);
    app.set_version_flag("--version", "sbsim " NIMBREL_VERSION);
    app.footer(exitStatuses);
    std::string globalRoot;
    app.add_option("--root", globalRoot, "the root to act on (default: the root beside this program, or NIMBREL_ROOT)");

    std::string runRoot;
    sbsim::RunOptions run;
    CLI::App* runCommand = app.add_subcommand("run",
        "Plays a scenario file and writes its trace. A replay: the root's libraries are loaded, but the preferences are made only "
        "from the scenario, privately, and the root's suites never change.");
    // FILE is not marked as required, since --clear-safe-mode may stand alone. A command line with
    // neither passes the parser and reaches runRunCommand().
    runCommand->add_option("FILE", run.file, "the scenario (JSON)");
    // capture_default_str() copies the value run.trace holds at this moment into the help text, so
    // a default changed later would not show there.
    runCommand->add_option("--trace", run.trace, "where the trace goes (\"-\": standard output)")->capture_default_str();
    runCommand->add_option(
        "--frames", run.frames, "where frame steps write their PNGs (default: the folder of the trace, else the current one)");
    runCommand->add_option("--root", runRoot, "the root to act on");
    runCommand->add_flag("--clear-safe-mode", run.clearSafeMode, "end safe mode first (alone: only that)");
    runCommand->footer(exitStatuses);

    std::string demoRoot;
    sbsim::DemoOptions demo;
    CLI::App* demoCommand = app.add_subcommand("demo",
        "Plays the built-in demo as a replay and writes its trace, frames and contact-sheet.png. Fails when the extension did not "
        "load enabled.");
    demoCommand->add_option("--out", demo.out, "the folder for the pictures and trace.jsonl")->capture_default_str();
    demoCommand->add_option("--root", demoRoot, "the root to act on");
    demoCommand->footer(exitStatuses);

    std::string windowRoot;
    sbsim::WindowCommandOptions window;
    std::string scenarioFile;
    CLI::App* windowCommand = app.add_subcommand("window",
        "Shows the phone's screen in a window, driven by the mouse and keys, on the root's own preferences. Needs a display (or "
        "xvfb-run) and is best in the release build.");
    windowCommand->add_option("SCENARIO", scenarioFile, "a scenario whose set-up to start from (default: the demo's)");
    windowCommand->add_option("--trace", window.trace, "where the trace goes (\"-\": standard output; default: none)");
    windowCommand->add_option("--scale", window.scale, "window pixels per point (default: fits the display)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // An empty result accepts the text, any other is the error shown. "1.5" passes;
                // "2x" leaves a character unread, and "0" and "9" are out of range. Writing
                // !(value > 0) instead of value <= 0 also turns away "nan", which fails every
                // comparison.
                char* end = nullptr;
                double value = std::strtod(text.c_str(), &end);
                if (end == text.c_str() || *end || !(value > 0) || value > 8)
                    return "a number above 0 and at most 8 is needed, not " + text;
                return {};
            },
            "NUMBER"));
    windowCommand->add_option(
        "--frames", window.frames, "where P writes its PNGs (default: the folder of the trace, else the current one)");
    windowCommand->add_option("--root", windowRoot, "the root to act on");
    windowCommand->add_flag("--play", window.play, "play the scenario's steps before the mouse takes over");
    windowCommand->footer("Exit status: 0 when the window was closed; 3 when closed in safe mode; 2 for a wrong command line or "
                          "scenario; 1 when the window cannot open (no display among them) or a step fails.");

    std::string defaultsRoot;
    CLI::App* defaultsCommand = app.add_subcommand("defaults",
        "Reads and writes the root's preference suites with the defaults command's syntax: read SUITE [KEY], write SUITE KEY "
        "(-bool YES|NO | -int N | -float X | -string S | VALUE), delete SUITE [KEY].");
    // Has to come before the verb: from the first word the parser does not know, everything is
    // left for the defaults command, so a later --root would be among the verb's words.
    defaultsCommand->add_option("--root", defaultsRoot, "the root to act on");
    // The verb and its words (-int 3, -bool YES) are the defaults command's own.
    defaultsCommand->prefix_command();
    defaultsCommand->footer("Exit status: 0 on success; 2 for a wrong command line; 1 when the suite or key does not exist or "
                            "cannot be read or written.");

    std::string helpTopic;
    CLI::App* helpCommand = app.add_subcommand("help", "Says what a command does and its options.");
    helpCommand->add_option("COMMAND", helpTopic, "run, demo, window or defaults");

    try {
        // The parser reports help and version requests by throwing, and those types derive from
        // ParseError. Their handlers must stay ahead of the general one, or --help would be
        // printed as a mistake.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, std::cout, std::cerr);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, std::cout, std::cerr);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, std::cout, std::cerr);
    } catch (const CLI::ParseError& e) {
        // app.exit() is not used here because it would return the library's own error codes; every
        // parse error gets ExitUsage instead.
        std::string command = commandNamed(argc, argv);
        std::cerr << command << ": " << e.what() << " (" << command << " --help says how it is used)\n";
        return sbsim::ExitUsage;
    }

    // The nearest --root wins: "sbsim --root a run --root b" acts on b, and without the second one
    // on a. An empty value counts as not given.
    auto rootOf = [&](const std::string& own) {
        if (!own.empty())
            return std::filesystem::path(own);
        if (!globalRoot.empty())
            return std::filesystem::path(globalRoot);
        return defaultRoot();
    };
    if (helpCommand->parsed()) {
        if (helpTopic.empty()) {
            // The whole program's help, not the help command's own.
            std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
            return sbsim::ExitSuccess;
        }
        for (CLI::App* command : { runCommand, demoCommand, windowCommand, defaultsCommand }) {
            if (command->get_name() == helpTopic) {
                // The argument goes before the command's name in the usage line, which then reads
                // "sbsim run" and not just "run".
                std::cout << command->help("sbsim");
                return sbsim::ExitSuccess;
            }
        }
        // Names must match exactly, and "help" is not in the list above, so "sbsim help help" ends
        // here too.
        std::cerr << "sbsim help: no command \"" << helpTopic << "\" (run, demo, window or defaults)\n";
        return sbsim::ExitUsage;
    }
    if (runCommand->parsed()) {
        run.root = rootOf(runRoot);
        return sbsim::runRunCommand(run, std::cout, std::cerr);
    }
    if (demoCommand->parsed()) {
        demo.root = rootOf(demoRoot);
        return sbsim::runDemoCommand(demo, std::cout, std::cerr);
    }
    if (windowCommand->parsed()) {
        window.root = rootOf(windowRoot);
        if (!scenarioFile.empty())
            window.file = scenarioFile;
        return sbsim::runWindowCommand(window, std::cout, std::cerr);
    }
    // Only defaults can be left, as the parser insisted on one command and the others have
    // returned. remaining() holds the verb and its words in the order they were typed.
    return sbsim::runDefaultsCommand(defaultsCommand->remaining(), rootOf(defaultsRoot).string(), std::cout, std::cerr);
}
