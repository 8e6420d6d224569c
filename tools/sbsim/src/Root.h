#pragma once

// A simulator root is a phone's file system: Library/MobileSubstrate/DynamicLibraries holds its
// extensions, Library/Preferences its preference suites, and safe mode keeps its markers in it.

#include <filesystem>
#include <string>

namespace sbsim {

// Whether the folder is a simulator root: it has the loader's folder.
bool isSimulatorRoot(const std::filesystem::path& root);
// The one line for a folder that is not one (a mistyped --root).
std::string notARootMessage(const std::filesystem::path& root);

}
