#pragma once

// Runs the built sbsim as a person runs it, with a fresh root of its own in a temporary
// folder, and gathers what it printed and its exit status.

#include <filesystem>
#include <string>
#include <vector>

namespace scenarios {

struct SbsimResult {
    int status { -1 };
    std::string out;
    std::string err;
};

// A temporary folder that is removed with everything in it when the object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A root with the test extension and its filter in DynamicLibraries (or an empty one).
void makeRoot(const std::filesystem::path& root, bool withTestExtension);

// Runs sbsim with the arguments (no shell in between) and waits for it.
SbsimResult runSbsim(const std::vector<std::string>& args);

std::string readFile(const std::filesystem::path&);
// The scenario file of that name in the source folder.
std::filesystem::path scenarioFile(const std::string& name);

}
