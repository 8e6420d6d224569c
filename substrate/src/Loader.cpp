#include <substrate/Loader.h>

#include <algorithm>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <system_error>

namespace substrate {

namespace {

constexpr std::uintmax_t largestFilter = 1 << 20;

bool readFile(const std::filesystem::path& path, std::string& bytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    auto size = std::filesystem::file_size(path, error);
    if (error || size > largestFilter)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return true;
}

}

std::filesystem::path dynamicLibrariesFolder(const std::filesystem::path& root)
{
    return root / "Library" / "MobileSubstrate" / "DynamicLibraries";
}

std::vector<LoadedLibrary> loadDynamicLibraries(const LoaderOptions& options)
{
    auto log = [&](const std::string& line) {
        if (options.log)
            options.log(line);
    };
    std::vector<LoadedLibrary> loaded;
    std::filesystem::path folder = dynamicLibrariesFolder(options.root);
    std::error_code error;
    std::vector<std::filesystem::path> libraries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".dylib")
            libraries.push_back(it->path());
    }
    std::sort(libraries.begin(), libraries.end(), [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });

    for (const auto& library : libraries) {
        std::string name = library.filename().string();
        std::filesystem::path filterPath = library;
        filterPath.replace_extension(".plist");
        std::string bytes;
        if (!readFile(filterPath, bytes)) {
            log("Substrate: skipping " + name + ": no readable filter " + filterPath.filename().string());
            continue;
        }
        FilterResult result = evaluateFilter(bytes, options.process);
        if (result.verdict == FilterVerdict::Malformed) {
            log("Substrate: skipping " + name + ": malformed filter (" + result.reason + ")");
            continue;
        }
        if (result.verdict == FilterVerdict::DoesNotMatch)
            continue;
        if (options.loading)
            options.loading(library);
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char* reason = dlerror();
            log("Substrate: skipping " + name + ": dlopen failed: " + (reason ? reason : "unknown error"));
            continue;
        }
        LoadedLibrary entry { library, handle };
        loaded.push_back(entry);
        if (options.loaded)
            options.loaded(entry);
    }
    return loaded;
}

}
