/*
 * Makes and removes a test's folder, and reads and writes files as raw bytes, which snapshot
 * gathers by relative path.
 */
#include "TemporaryFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace support {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder(const std::string& prefix)
{
    // mkdtemp replaces the six X's in place, so this must be a writable string; afterwards it
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    // Given an error code, remove_all reports failure there; an exception leaving a destructor
    // would end the process.
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(folder))
        return files;
    for (auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        // Folders get entries too, so an empty one still shows in a comparison.
        files[name] = entry.is_regular_file() ? readFile(entry.path()) : std::string("<folder>");
    }
    return files;
}

}
