#pragma once

// A folder of a test's own under the system's temporary folder, removed with everything in it
// when the object goes. Each test that writes files makes one, so that no test reads another
// run's files:
//
//     support::TemporaryFolder root("nimbrel-defaults");
//     writeFile(root.path() / "Library/Preferences/a.plist", text);

#include <filesystem>
#include <map>
#include <string>

namespace support {

class TemporaryFolder {
public:
    // The folder's name starts with the prefix and ends in six random characters.
    explicit TemporaryFolder(const std::string& prefix = "nimbrel-test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The whole file, or an empty string when it cannot be read.
std::string readFile(const std::filesystem::path&);
// Replaces the file's contents (making no folders on the way).
void writeFile(const std::filesystem::path&, const std::string&);
// Every file under the folder with its content, and every other entry as "<folder>", by path
// relative to the folder (empty for a folder that does not exist): to compare before and after.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

}
