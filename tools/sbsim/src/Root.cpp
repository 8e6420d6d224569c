/*
 * Recognises a root by its extensions folder alone; a path that cannot be examined counts as no
 * root, without throwing.
 */
#include "Root.h"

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

}
