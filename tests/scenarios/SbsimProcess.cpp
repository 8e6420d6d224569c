#include "SbsimProcess.h"

namespace scenarios {

namespace fs = std::filesystem;

void makeRoot(const fs::path& root, bool withTestExtension)
{
    fs::path libraries = root / "Library" / "MobileSubstrate" / "DynamicLibraries";
    fs::create_directories(libraries);
    fs::create_directories(root / "Library" / "Preferences");
    if (withTestExtension) {
        fs::copy_file(TEST_EXTENSION_PATH, libraries / "TestExtension.dylib");
        fs::copy_file(TEST_EXTENSION_FILTER, libraries / "TestExtension.plist");
    }
}

SbsimResult runSbsim(const std::vector<std::string>& args)
{
    std::vector<std::string> argv { SBSIM_PATH };
    argv.insert(argv.end(), args.begin(), args.end());
    return support::runProcess(argv);
}

fs::path scenarioFile(const std::string& name) { return fs::path(SCENARIOS_DIR) / name; }

}
