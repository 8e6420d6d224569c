// sbsim: the simulated SpringBoard's command line.

#include "DefaultsCommand.h"
#include "DemoCommand.h"
#include "RunCommand.h"
#include "WindowCommand.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* usage = "usage: sbsim [--root DIR] run FILE [--trace OUT] [--frames DIR] [--root DIR]\n"
                    "       sbsim [--root DIR] window [SCENARIO] [--trace OUT] [--scale N] [--frames DIR]\n"
                    "       sbsim [--root DIR] demo [--out DIR]\n"
                    "       sbsim [--root DIR] defaults read|write|delete SUITE ...";

}

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root = NIMBREL_STAGING_ROOT;
    if (const char* fromEnvironment = std::getenv("NIMBREL_ROOT"); fromEnvironment && *fromEnvironment)
        root = fromEnvironment;
    while (!args.empty() && args[0] == "--root") {
        if (args.size() < 2) {
            std::cerr << "sbsim: --root needs a folder\n";
            return 2;
        }
        root = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        std::cerr << usage << '\n';
        return 2;
    }
    std::string command = args[0];
    args.erase(args.begin());
    if (command == "run")
        return sbsim::runRunCommand(args, root, std::cout, std::cerr);
    if (command == "window")
        return sbsim::runWindowCommand(args, root, std::cout, std::cerr);
    if (command == "demo")
        return sbsim::runDemoCommand(args, root, std::cout, std::cerr);
    if (command == "defaults")
        return sbsim::runDefaultsCommand(args, root, std::cout, std::cerr);
    std::cerr << "sbsim: unknown command \"" << command << "\"\n" << usage << '\n';
    return 2;
}
