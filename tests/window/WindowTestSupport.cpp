/*
 * Sets up the extension's root, runs programs and reads traces for the window tests, turning a
 * start failure into an ordinary result but letting file and JSON errors throw.
 */
#include "WindowTestSupport.h"

#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace windowtest {

void makeNimbrelRoot(const fs::path& root)
{
    fs::path libraries = root / "Library/MobileSubstrate/DynamicLibraries";
    fs::create_directories(libraries);
    fs::create_directories(root / "Library/Preferences");
    // Without overwrite_existing, copying into a root already laid out would throw.
    fs::copy_file(NIMBREL_PATH, libraries / "Nimbrel.dylib", fs::copy_options::overwrite_existing);
    fs::copy_file(NIMBREL_FILTER, libraries / "Nimbrel.plist", fs::copy_options::overwrite_existing);
}

ProcessResult runProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment)
{
    try {
        return support::runProcess(args, environment);
    } catch (const std::exception&) {
        // Status is not set here, so the promised -1 rests on ProcessResult's default.
        ProcessResult result;
        result.err = "cannot start " + args[0];
        return result;
    }
}

std::vector<nlohmann::json> normalisedTrace(const std::string& text)
{
    static const std::regex address("0x[0-9a-fA-F]+");
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Parsing an empty line would throw.
        if (line.empty())
            continue;
        nlohmann::json event = nlohmann::json::parse(line);
        // Every address becomes the same "0x?", so two different objects can no longer be told
        // apart.
        if (event.contains("text") && event["text"].is_string())
            event["text"] = std::regex_replace(event["text"].get<std::string>(), address, "0x?");
        // An event without this key reads as "" and is kept unchanged.
        if (event.value("event", "") == "loaded")
            event["path"] = fs::path(event["path"].get<std::string>()).filename().string();
        lines.push_back(std::move(event));
    }
    return lines;
}

}
