#pragma once

// A simulator root is a phone's file system: Library/MobileSubstrate/DynamicLibraries holds its
// extensions, Library/Preferences its preference suites, and safe mode keeps its markers in it.
//
// A command acts on two places that are usually one: the root whose extensions it loads, and
// the state folder that holds what a person changes (the preference suites and the safe-mode
// markers). A root named with --root or NIMBREL_ROOT, and the build tree's own root, are both.
// An installed sbsim loads the installed extension, which it only reads, and keeps the state in
// the person's own folder: $XDG_STATE_HOME/nimbrel, or ~/.local/state/nimbrel.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sbsim {

struct Places {
    std::filesystem::path root;
    std::filesystem::path state;
};

// Whether the folder is a simulator root: it has the loader's folder.
bool isSimulatorRoot(const std::filesystem::path& root);
// The one line for a folder that is not one (a mistyped --root).
std::string notARootMessage(const std::filesystem::path& root);

// The places a command acts on when no root is named, for the program at `program` (the path
// of the running executable) and an environment read through `variable`: NIMBREL_ROOT, else the
// build tree's root/ beside bin/, else an installed tree's lib/nimbrel with the person's state
// folder, else the folder above bin/. Nothing when an installed sbsim finds neither
// XDG_STATE_HOME nor HOME, with the line to show.
using Environment = std::function<std::optional<std::string>(const char* name)>;
std::optional<Places> defaultPlaces(const std::filesystem::path& program, const Environment& variable, std::string& message);

// The environment of this process, for defaultPlaces.
std::optional<std::string> processVariable(const char* name);

}
