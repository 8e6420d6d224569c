#pragma once

// What a run reads and what it writes, checked against each other before anything runs: a
// trace or a frame written over the extension, its filter, a suite or the scenario would
// change what this run and every later one reads, and two outputs that are one file lose one
// of them.
//
//     RunPaths paths;
//     paths.readsRoot(root);
//     paths.reads(scenarioFile);
//     paths.writes("the trace", traceFile);
//     if (!paths.check(message)) ... // exit 2, with the line

#include "Scenario.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sbsim {

class RunPaths {
public:
    // A file or folder the run reads; a folder counts with everything in it.
    void reads(const std::filesystem::path&);
    // The root's libraries and their filters, and its preference suites.
    void readsRoot(const std::filesystem::path& root);
    // A file the run writes, with how a person names it ("the trace", "the frame a.png").
    void writes(std::string what, const std::filesystem::path&);
    // Every frame the scenario's steps write into the folder, each name once.
    void writesFrames(const Scenario&, const std::filesystem::path& folder);

    // False, with the line to show, when an output is or lies inside an input, or two outputs
    // are one file.
    bool check(std::string& message) const;

private:
    std::vector<std::filesystem::path> m_inputs;
    std::vector<std::pair<std::string, std::filesystem::path>> m_outputs;
};

// Whether the path is the folder, or lies inside it, once links and "." and ".." are resolved
// as far as the path exists.
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}
