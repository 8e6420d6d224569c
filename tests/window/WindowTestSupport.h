#pragma once

// What the window's tests share: a temporary root holding the extension, running programs
// without a shell, and traces read as JSON with what differs between processes (object
// addresses in log lines, the root's path) taken out.

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace windowtest {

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

// Lays out a root with the built extension and its filter in DynamicLibraries.
void makeNimbrelRoot(const std::filesystem::path& root);

struct ProcessResult {
    int status { -1 };
    std::string out;
    std::string err;
};

// Runs the program with the arguments and extra environment, and waits for it.
ProcessResult runProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment = {});

std::string readFile(const std::filesystem::path&);
void writeFile(const std::filesystem::path&, const std::string&);

// The trace's lines as JSON, each object address ("0x6070...") written as "0x?" and the
// loaded library's path cut to its file name.
std::vector<nlohmann::json> normalisedTrace(const std::string& text);

}
