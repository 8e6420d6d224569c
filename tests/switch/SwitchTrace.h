#pragma once

// Plays a scenario of this folder with the real extension in a fresh root and reads the trace
// back, with the few ways of slicing it that the switch tests need: events by name, the events
// of a stretch between two dumps, dumps by label and the remote-log lines that arrived.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace switchtests {

using Json = nlohmann::json;

class Trace {
public:
    explicit Trace(std::vector<Json> events, std::map<std::string, std::string> frames = {})
        : m_events(std::move(events))
        , m_frames(std::move(frames))
    {
    }

    const std::vector<Json>& events() const { return m_events; }

    // The dump of that label; a test fails (and gets an empty object) when there is none.
    Json dump(const std::string& label) const;

    // The events after the dump `from` and before the dump `to`; an empty `from` starts at the
    // beginning of the trace, an empty `to` runs to its end.
    Trace between(const std::string& from, const std::string& to) const;

    // The events of that name, in order.
    std::vector<Json> named(const std::string& event) const;

    // The texts of the remote-log datagrams, in the order they arrived.
    std::vector<std::string> remoteLines() const;

    // The events as short words ("springboard:didBeginGesture", "notification:ShowNimbrelView",
    // "launch:com.example.mail", "deleteLayouts:...", "haptic:1", "spotlight"), for order checks; other
    // events are left out.
    std::vector<std::string> outline() const;

    // The bytes of the PNG frame that a frame step wrote under that name; a test fails (and
    // gets nothing) when the run wrote none.
    std::string frame(const std::string& name) const;

private:
    std::vector<Json> m_events;
    std::map<std::string, std::string> m_frames;
};

// Runs `sbsim run` on the scenario file of that name in this folder, in a fresh root holding
// the built Nimbrel.dylib and Nimbrel.plist. A run that does not end with status 0 fails the
// calling test; the trace is then whatever was written.
Trace playScenario(const std::string& name);

// The path of the built module.
std::filesystem::path modulePath();

// A row of a table of scenarios: the test's name, the scenario file it plays and what it
// checks of the trace. A table is a TEST_P over ScenarioRows whose body runs the row, named
// by ScenarioCaseName.
struct ScenarioCase {
    const char* name;
    const char* scenario;
    std::function<void(const Trace&)> check;
};

class ScenarioRows : public ::testing::TestWithParam<ScenarioCase> {
protected:
    void playRow() const { GetParam().check(playScenario(GetParam().scenario)); }
};

inline std::string ScenarioCaseName(const ::testing::TestParamInfo<ScenarioCase>& row) { return row.param.name; }

}
