// sbsim: the simulated SpringBoard's command line. One description of every command
// (CommandLine.h) gives the parser, --help, the manual page and the completion; each mistake
// gets one line that begins with "sbsim COMMAND:" and exit status 2.

#include "CommandLine.h"
#include "DefaultsCommand.h"
#include "DemoCommand.h"
#include "ExitStatus.h"
#include "Root.h"
#include "RunCommand.h"
#include "WindowCommand.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Asks Linux for the running executable through its /proc link, so the result doesn't depend on
// the current folder or on how the program was called. When the link can't be read, a path
// relative to the current folder stands in. main() hands the result to defaultPlaces().
std::filesystem::path programPath()
{
    char self[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "./bin/sbsim";
    // readlink() writes no terminating zero, so the string is built from the returned length.
    return std::string(self, static_cast<std::size_t>(n));
}

// "--scale 1.5": a number above 0 and at most 8.
bool parseScale(const std::string& text, double& scale)
{
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must be one number: "1.5x" stops strtod() at the x and is refused, as is
    // "abc", where nothing is read. Writing !(value > 0) rather than value <= 0 also refuses
    // "nan", which compares false with everything; "inf" fails the upper bound. `scale` keeps its
    // old value on every refusal.
    if (text.empty() || end == text.c_str() || *end || !(value > 0) || value > 8)
        return false;
    scale = value;
    return true;
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    sbsim::ParsedCommandLine parsed = sbsim::parseCommandLine(arguments);
    switch (parsed.action) {
    case sbsim::ParsedCommandLine::Action::Mistake:
        std::cerr << parsed.message;
        return sbsim::ExitUsage;
    case sbsim::ParsedCommandLine::Action::Version:
        std::cout << sbsim::versionLine();
        return sbsim::ExitSuccess;
    case sbsim::ParsedCommandLine::Action::Help:
        std::cout << sbsim::helpText(parsed.command.empty() ? sbsim::programSpec() : *sbsim::commandSpec(parsed.command));
        return sbsim::ExitSuccess;
    // Only this action goes on. The others have returned before any folder is looked up, so --help
    // and --version work even where defaultPlaces() would fail.
    case sbsim::ParsedCommandLine::Action::Run:
        break;
    }

    const std::string& command = parsed.command;
    std::string prefix = "sbsim " + command + ": ";
    sbsim::Places places;
    if (auto root = parsed.value("--root")) {
        // One --root serves as both root and state, and the default places are then not consulted
        // at all.
        places = { *root, *root };
    } else {
        std::string message;
        std::optional<sbsim::Places> found = sbsim::defaultPlaces(programPath(), sbsim::processVariable, message);
        if (!found) {
            std::cerr << prefix << message << '\n';
            return sbsim::ExitFailure;
        }
        places = *found;
    }
    // An argument that wasn't given reads as an empty string instead of indexing past the end.
    auto argument = [&](std::size_t i) { return i < parsed.arguments.size() ? parsed.arguments[i] : std::string(); };

    if (command == "run") {
        sbsim::RunOptions run;
        run.root = places.root;
        run.state = places.state;
        run.file = argument(0);
        run.trace = parsed.value("--trace").value_or("-");
        run.frames = parsed.value("--frames");
        run.clearSafeMode = parsed.has("--clear-safe-mode");
        run.ownNetwork = true;
        return sbsim::runRunCommand(run, std::cout, std::cerr);
    }
    if (command == "demo") {
        sbsim::DemoOptions demo;
        demo.root = places.root;
        demo.state = places.state;
        if (auto out = parsed.value("--out"))
            demo.out = *out;
        demo.ownNetwork = true;
        return sbsim::runDemoCommand(demo, std::cout, std::cerr);
    }
    if (command == "window") {
        sbsim::WindowCommandOptions window;
        window.root = places.root;
        window.state = places.state;
        if (!parsed.arguments.empty())
            window.file = parsed.arguments[0];
        // Unlike run, which falls back to "-", a missing --trace is passed on as missing.
        window.trace = parsed.value("--trace");
        window.frames = parsed.value("--frames");
        window.play = parsed.has("--play");
        // Without --scale the option's default stays. A bad value ends here with the usage status,
        // before the window command starts.
        if (auto scale = parsed.value("--scale"); scale && !parseScale(*scale, window.scale)) {
            std::cerr << prefix << "--scale takes a number above 0 and at most 8, not \"" << *scale
                      << "\" (sbsim window --help says how it is used)\n";
            return sbsim::ExitUsage;
        }
        return sbsim::runWindowCommand(window, std::cout, std::cerr);
    }
    // Whatever command has no branch above lands here, so a new one needs its own branch before
    // this line.
    return sbsim::runDefaultsCommand(parsed.arguments, places, std::cout, std::cerr);
}
