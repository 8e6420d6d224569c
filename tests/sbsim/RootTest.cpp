/*
 * Runs sbsim::defaultPlaces over a table of program paths and made-up environments, and checks the
 * root and state folders it picks. The real environment stays out of it, because the function asks
 * for variables through a callback the test supplies. The last part checks the message when no
 * state folder can be found.
 */
#include "Root.h"

#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {

// Where a command acts without --root: NIMBREL_ROOT, the build tree's root, or an installed
// tree's extension with the person's state folder, found from the program's own place.
TEST(DefaultPlaces, FollowTheEnvironmentTheBuildTreeAndTheInstalledTree)
{
    support::TemporaryFolder folder;
    fs::path build = folder.path() / "build";
    fs::path installed = folder.path() / "usr";
    fs::path elsewhere = folder.path() / "opt";
    // The kinds of tree differ by where the DynamicLibraries folder lies: under build/root, under
    // usr/lib/nimbrel, or nowhere in opt. The programs themselves are not created; a path is
    // enough.
    fs::create_directories(build / "root/Library/MobileSubstrate/DynamicLibraries");
    fs::create_directories(installed / "lib/nimbrel/Library/MobileSubstrate/DynamicLibraries");
    fs::create_directories(elsewhere / "bin");

    struct Case {
        const char* name;
        fs::path program;
        std::map<std::string, std::string> environment;
        fs::path root;
        // Equals root except in the installed cases, where XDG_STATE_HOME=/home/p/state gives
        // /home/p/state/nimbrel while the root stays under lib/nimbrel.
        fs::path state;
    };
    const Case cases[] = {
        { "NIMBREL_ROOT first", installed / "bin/sbsim", { { "NIMBREL_ROOT", "/srv/phone" }, { "HOME", "/home/p" } }, "/srv/phone",
            "/srv/phone" },
        { "an empty NIMBREL_ROOT is none", build / "bin/sbsim", { { "NIMBREL_ROOT", "" } }, build / "root", build / "root" },
        { "the build tree keeps its root", build / "bin/sbsim", { { "HOME", "/home/p" } }, build / "root", build / "root" },
        { "installed: XDG_STATE_HOME", installed / "bin/sbsim", { { "XDG_STATE_HOME", "/home/p/state" }, { "HOME", "/home/p" } },
            installed / "lib/nimbrel", "/home/p/state/nimbrel" },
        { "installed: a relative XDG_STATE_HOME is ignored", installed / "bin/sbsim",
            { { "XDG_STATE_HOME", "state" }, { "HOME", "/home/p" } }, installed / "lib/nimbrel", "/home/p/.local/state/nimbrel" },
        { "installed: HOME", installed / "bin/sbsim", { { "HOME", "/home/p" } }, installed / "lib/nimbrel",
            "/home/p/.local/state/nimbrel" },
        { "neither: the folder above bin", elsewhere / "bin/sbsim", { { "HOME", "/home/p" } }, elsewhere, elsewhere },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset variable gives nullopt and an empty one gives an empty string, so the case with
        // an empty NIMBREL_ROOT tests something other than its absence.
        auto variable = [&](const char* name) -> std::optional<std::string> {
            auto it = c.environment.find(name);
            if (it == c.environment.end())
                return std::nullopt;
            return it->second;
        };
        std::string message;
        std::optional<sbsim::Places> places = sbsim::defaultPlaces(c.program, variable, message);
        ASSERT_TRUE(places) << message;
        EXPECT_EQ(places->root, c.root);
        EXPECT_EQ(places->state, c.state);
    }

    std::string message;
    // An installed tree needs one of the two variables for its state, so with none set the call
    // fails and fills the message.
    EXPECT_FALSE(sbsim::defaultPlaces(
        installed / "bin/sbsim", [](const char*) { return std::optional<std::string>(); }, message));
    EXPECT_EQ(
        message, "neither XDG_STATE_HOME nor HOME is set, so there is no folder for the preferences and safe mode; name one with --root");
}

}
