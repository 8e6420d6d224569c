/*
 * Runs one scenario through sbsim and turns the JSON lines it writes into a Trace that tests can
 * slice. playScenario does the whole run; the Trace methods then filter the stored events without
 * changing them, so they can be called in any order. A missing dump or frame, or a line that does
 * not parse, is recorded as a non-fatal test failure and yields an empty or partial result, so the
 * calling test runs on.
 */
#include "SwitchTrace.h"

#include "SbsimProcess.h"

#include <gtest/gtest.h>

#include <sstream>

namespace switchtests {

namespace fs = std::filesystem;

Json Trace::dump(const std::string& label) const
{
    for (auto& event : m_events) {
        if (event.value("event", "") == "dump" && event.value("label", "") == label)
            return event;
    }
    ADD_FAILURE() << "the trace has no dump labelled \"" << label << "\"";
    return Json::object();
}

// The slice is a new Trace that carries events only, so frames must be asked of the full trace.
// For the events dump a, x, y, dump b, the stretch from a to b is x, y.
Trace Trace::between(const std::string& from, const std::string& to) const
{
    auto isDump = [](const Json& event, const std::string& label) {
        return event.value("event", "") == "dump" && event.value("label", "") == label;
    };
    std::size_t start = 0;
    if (!from.empty()) {
        while (start < m_events.size() && !isDump(m_events[start], from))
            ++start;
        // With no such dump, start equals the size, so the loop below adds nothing and the slice
        // is empty.
        if (start == m_events.size())
            ADD_FAILURE() << "the trace has no dump labelled \"" << from << "\"";
        else
            ++start;
    }
    std::vector<Json> slice;
    for (std::size_t i = start; i < m_events.size(); ++i) {
        // Only events after `from` are searched, so passing the same label twice gives the stretch
        // between its first two dumps.
        if (!to.empty() && isDump(m_events[i], to))
            return Trace(std::move(slice));
        slice.push_back(m_events[i]);
    }
    if (!to.empty())
        ADD_FAILURE() << "the trace has no dump labelled \"" << to << "\" after \"" << from << "\"";
    return Trace(std::move(slice));
}

std::vector<Json> Trace::named(const std::string& name) const
{
    std::vector<Json> found;
    for (auto& event : m_events) {
        if (event.value("event", "") == name)
            found.push_back(event);
    }
    return found;
}

std::vector<std::string> Trace::remoteLines() const
{
    std::vector<std::string> lines;
    for (auto& event : named("remoteLog"))
        lines.push_back(event.at("text").get<std::string>());
    return lines;
}

std::vector<std::string> Trace::outline() const
{
    // An event whose field is null still leaves a word, such as "launch:null", so it cannot drop
    // out of an order check unseen.
    auto text = [](const Json& value) { return value.is_string() ? value.get<std::string>() : std::string("null"); };
    std::vector<std::string> words;
    for (auto& event : m_events) {
        std::string name = event.value("event", "");
        if (name == "springboard")
            words.push_back("springboard:" + text(event.at("call")));
        else if (name == "notification")
            words.push_back("notification:" + text(event.at("name")));
        else if (name == "launch" || name == "deleteLayouts")
            words.push_back(name + ":" + text(event.at("bundleID")));
        else if (name == "spotlight")
            words.push_back("spotlight");
        else if (name == "haptic")
            words.push_back("haptic:" + std::to_string(event.at("style").get<long long>()));
    }
    return words;
}

std::string Trace::frame(const std::string& name) const
{
    auto found = m_frames.find(name);
    if (found == m_frames.end()) {
        ADD_FAILURE() << "the run wrote no frame named \"" << name << "\"";
        return {};
    }
    return found->second;
}

fs::path modulePath() { return NIMBREL_MODULE_PATH; }

Trace playScenario(const std::string& name)
{
    scenarios::TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    scenarios::makeRoot(root, false);
    fs::path libraries = root / "Library" / "MobileSubstrate" / "DynamicLibraries";
    // copy_file creates no folders and throws on failure, so makeRoot must already have made
    // DynamicLibraries. Both copies share a base name because Substrate pairs a library with its
    // filter that way.
    fs::copy_file(NIMBREL_MODULE_PATH, libraries / "Nimbrel.dylib");
    fs::copy_file(NIMBREL_FILTER_PATH, libraries / "Nimbrel.plist");
    fs::path trace = folder.path() / "trace.jsonl";
    scenarios::SbsimResult result
        = scenarios::runSbsim({ "run", scenarios::scenarioFile(name).string(), "--trace", trace.string(), "--root", root.string() });
    EXPECT_EQ(result.status, 0) << name << ": " << result.err;

    std::vector<Json> events;
    std::istringstream in(scenarios::readFile(trace));
    for (std::string line; std::getline(in, line);) {
        // With exceptions off, a bad line comes back as discarded, so a cut-off last line costs
        // one failure and the earlier events are kept.
        Json event = Json::parse(line, nullptr, false);
        if (event.is_discarded()) {
            ADD_FAILURE() << name << ": a trace line is not JSON: " << line;
            continue;
        }
        events.push_back(std::move(event));
    }
    EXPECT_FALSE(events.empty()) << name << ": the trace is empty";
    // The frames are read now: the folder they were written to goes with this call.
    std::map<std::string, std::string> frames;
    for (const Json& event : events) {
        if (event.value("event", "") == "frame" && event.contains("path") && event["path"].is_string()) {
            fs::path path = event["path"].get<std::string>();
            // Keyed by file name with its extension; a later frame of the same file name replaces
            // an earlier one.
            frames[path.filename().string()] = scenarios::readFile(path.is_absolute() ? path : folder.path() / path);
        }
    }
    return Trace(std::move(events), std::move(frames));
}

}
