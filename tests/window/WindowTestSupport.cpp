#include "WindowTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace windowtest {

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (fs::temp_directory_path() / "nimbrel-window-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void makeNimbrelRoot(const fs::path& root)
{
    fs::path libraries = root / "Library/MobileSubstrate/DynamicLibraries";
    fs::create_directories(libraries);
    fs::create_directories(root / "Library/Preferences");
    fs::copy_file(NIMBREL_PATH, libraries / "Nimbrel.dylib", fs::copy_options::overwrite_existing);
    fs::copy_file(NIMBREL_FILTER, libraries / "Nimbrel.plist", fs::copy_options::overwrite_existing);
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

ProcessResult runProgram(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment)
{
    TemporaryFolder folder;
    fs::path outPath = folder.path() / "out";
    fs::path errPath = folder.path() / "err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable = *entry;
        std::string name = variable.substr(0, variable.find('='));
        if (!environment.count(name))
            variables.push_back(variable);
    }
    for (auto& [name, value] : environment)
        variables.push_back(name + "=" + value);

    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    ProcessResult result;
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        result.err = "cannot start " + args[0];
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

std::vector<nlohmann::json> normalisedTrace(const std::string& text)
{
    static const std::regex address("0x[0-9a-fA-F]+");
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        nlohmann::json event = nlohmann::json::parse(line);
        if (event.contains("text") && event["text"].is_string())
            event["text"] = std::regex_replace(event["text"].get<std::string>(), address, "0x?");
        if (event.value("event", "") == "loaded")
            event["path"] = fs::path(event["path"].get<std::string>()).filename().string();
        lines.push_back(std::move(event));
    }
    return lines;
}

}
