#include <substrate/Loader.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace substrate {

namespace {

    // 1 << 20 is 1048576 bytes. A file of exactly that size is still read; one byte more is
    // refused.
    constexpr std::uintmax_t largestFilter = 1 << 20;

    // Whether a regular file is at the path, after following links. Only regular files are opened
    // or loaded: opening a named pipe waits for a writer that may never come.
    bool isRegularFile(const std::filesystem::path& path)
    {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }

    // The caller's string is assigned only on success, so a read that fails part way leaves it
    // unchanged.
    bool readFile(const std::filesystem::path& path, std::string& bytes)
    {
        if (!isRegularFile(path))
            return false;
        // Opened without waiting, and checked again, in case something else took the file's place.
        int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info;
        bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) <= largestFilter;
        std::string content;
        char buffer[65536];
        // An interrupted read is tried again. A count of 0 is the end of the file and a success; a
        // negative count ends the loop as a failure.
        while (ok) {
            ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                ok = count == 0;
                break;
            }
            content.append(buffer, static_cast<std::size_t>(count));
            // A file that grew past the cap while being read is no filter either.
            ok = content.size() <= largestFilter;
        }
        ::close(fd);
        if (ok)
            bytes = std::move(content);
        return ok;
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
    std::sort(
        libraries.begin(), libraries.end(), [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });

    // The files already opened, by identity: a library reached again through a link is the
    // same code, and opening it again would only give its handle twice.
    std::vector<std::pair<std::pair<dev_t, ino_t>, std::string>> opened;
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
        if (!isRegularFile(library)) {
            log("Substrate: skipping " + name + ": not a regular file");
            continue;
        }
        struct stat identity { };
        if (::stat(library.c_str(), &identity) == 0) {
            auto key = std::make_pair(identity.st_dev, identity.st_ino);
            auto same = std::find_if(opened.begin(), opened.end(), [&](const auto& entry) { return entry.first == key; });
            if (same != opened.end()) {
                log("Substrate: skipping " + name + ": the same library as " + same->second);
                continue;
            }
            opened.emplace_back(key, name);
        }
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
