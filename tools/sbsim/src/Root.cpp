/*
 * Picks the root and state folder for a command by trying candidates in a fixed order and
 * returning at the first that fits. The candidates come from the environment and from the
 * program's own location, and the folder test decides between build tree and installed tree. The
 * environment arrives as a function, so processVariable is just one possible source.
 */
#include "Root.h"

#include <cstdlib>

namespace sbsim {

bool isSimulatorRoot(const std::filesystem::path& root)
{
    std::error_code error;
    return std::filesystem::is_directory(root / "Library" / "MobileSubstrate" / "DynamicLibraries", error);
}

std::string notARootMessage(const std::filesystem::path& root)
{
    return root.string() + " is not a simulator root (it has no Library/MobileSubstrate/DynamicLibraries folder)";
}

std::optional<std::string> processVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::optional<Places> defaultPlaces(const std::filesystem::path& program, const Environment& variable, std::string& message)
{
    // A variable set to an empty string counts as unset, so it can never yield an empty path.
    auto named = [&](const char* name) -> std::optional<std::string> {
        std::optional<std::string> value = variable(name);
        if (!value || value->empty())
            return std::nullopt;
        return value;
    };
    // Taken without a folder check, so a mistyped root is not silently replaced by another
    // candidate.
    if (auto root = named("NIMBREL_ROOT"))
        return Places { *root, *root };

    // Drops the program name and its folder: /x/bin/sbsim gives /x.
    std::filesystem::path above = program.parent_path().parent_path();
    if (isSimulatorRoot(above / "root"))
        return Places { above / "root", above / "root" };

    std::filesystem::path installed = above / "lib" / "nimbrel";
    if (isSimulatorRoot(installed)) {
        // A relative XDG_STATE_HOME would name a different folder from each working directory, so it
        // counts as unset.
        if (auto state = named("XDG_STATE_HOME"); state && std::filesystem::path(*state).is_absolute())
            return Places { installed, std::filesystem::path(*state) / "nimbrel" };
        if (auto home = named("HOME"))
            return Places { installed, std::filesystem::path(*home) / ".local" / "state" / "nimbrel" };
        message = "neither XDG_STATE_HOME nor HOME is set, so there is no folder for the preferences and safe mode; "
                  "name one with --root";
        return std::nullopt;
    }
    return Places { above, above };
}

}
