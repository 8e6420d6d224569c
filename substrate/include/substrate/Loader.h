#pragma once

// The substrate loader: what the phone's loader does when a process starts. It lists
// Library/MobileSubstrate/DynamicLibraries under a root in name order, reads each X.dylib's
// X.plist (binary or XML), evaluates its Filter against the process, and loads what matches
// with dlopen. A library that cannot be judged or loaded is skipped with one line to the
// host's log, and never stops the others.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace substrate {

// What a filter is matched against.
struct ProcessIdentity {
    std::string bundleIdentifier;
    std::string executableName;
    // Whether the process has a class of that name (the Classes key).
    std::function<bool(const std::string&)> hasClass;
};

enum class FilterVerdict {
    Matches,
    DoesNotMatch,
    Malformed,
};

struct FilterResult {
    FilterVerdict verdict;
    // Why, for a malformed filter: one phrase, for the log line.
    std::string reason;
};

// Evaluates a filter plist's bytes. Bundles, Executables and Classes each match when any of
// their entries matches; every key present must match; a filter without any of the three keys,
// a key that is not an array of strings, or bytes that are not a dictionary plist are malformed.
FilterResult evaluateFilter(std::string_view plistBytes, const ProcessIdentity&);

struct LoadedLibrary {
    std::filesystem::path path;
    void* handle;
};

struct LoaderOptions {
    std::filesystem::path root;
    ProcessIdentity process;
    // Receives each line the loader writes to the system log.
    std::function<void(const std::string&)> log;
    // Called right after each library is loaded, before the next one is looked at.
    std::function<void(const LoadedLibrary&)> loaded;
    // Called just before each library is opened, so that a host can note which one a crash
    // in its constructor came from.
    std::function<void(const std::filesystem::path&)> loading;
};

std::filesystem::path dynamicLibrariesFolder(const std::filesystem::path& root);

// Loads every matching library and returns them in the order they were loaded. The handles
// stay open for the life of the process, as extensions are never unloaded.
std::vector<LoadedLibrary> loadDynamicLibraries(const LoaderOptions&);

}
