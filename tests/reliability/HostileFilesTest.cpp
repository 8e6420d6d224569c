// Files made to hurt a reader, each put where sbsim reads preferences and where the loader
// reads a filter: every one reads as corrupt or unreadable (or, for the one valid list, reads
// whole), nothing crashes or waits, and `defaults delete` removes each.

#include "../support/HostilePropertyLists.h"
#include "SbsimProcess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using namespace scenarios;
namespace fs = std::filesystem;

std::string ownReceiver()
{
    unsigned pid = static_cast<unsigned>(getpid());
    return "127.66." + std::to_string((pid >> 8) & 255) + "." + std::to_string(pid & 255);
}

// What `defaults` makes of the file as a suite. The filter test does not look at it: there each
// row's asFilter gives the expected text.
enum class Reads {
    // The suite reads; the filter has no Filter key.
    Whole,
    // The contents can be had but are refused as a property list; read and write both exit with 1
    // and the same line.
    Corrupt,
    // No contents can be had at all, as with a pipe.
    Unreadable,
};

struct Hostile {
    const char* name;
    // Makes the file at the path.
    std::function<void(const fs::path&)> make;
    Reads reads;
    // How the loader's line says why it skipped the library with this as its filter.
    const char* asFilter;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures instead of the
// struct's raw bytes.
void PrintTo(const Hostile& hostile, std::ostream* out) { *out << hostile.name; }

// Wraps a generator of contents as a maker of files. The generator runs only when a test makes its
// file, so listing the rows builds nothing large. The stream is a temporary, closed at the end of
// the statement, so the file is complete before sbsim starts.
std::function<void(const fs::path&)> bytes(std::function<std::string()> make)
{
    return [make](const fs::path& path) { std::ofstream(path, std::ios::binary) << make(); };
}

class HostileFiles : public testing::TestWithParam<Hostile> {
protected:
    void SetUp() override
    {
        m_root = m_folder.path() / "root";
        makeRoot(m_root, true);
    }

    fs::path suite(const std::string& name) const { return m_root / "Library" / "Preferences" / (name + ".plist"); }
    fs::path libraries() const { return m_root / "Library" / "MobileSubstrate" / "DynamicLibraries"; }

    // Takes the verb and its arguments and puts the root and the subcommand before them: { "read",
    // "hostile" } runs as `--root <root> defaults read hostile`.
    SbsimResult defaults(std::vector<std::string> args) const
    {
        args.insert(args.begin(), { "--root", m_root.string(), "defaults" });
        return runSbsim(args);
    }

    // Scenarios and traces go here, beside the root and not in it, so they never mix with what the
    // root holds.
    TemporaryFolder m_folder;
    fs::path m_root;
};

TEST_P(HostileFiles, AsASuiteReadsWithoutHarmAndIsRemovedOnRequest)
{
    const Hostile& hostile = GetParam();
    hostile.make(suite("hostile"));
    std::string path = suite("hostile").string();

    // The read comes before the write, so it sees the file as it was made; in the Whole case the
    // write then changes it.
    SbsimResult read = defaults({ "read", "hostile" });
    SbsimResult write = defaults({ "write", "hostile", "added", "-int", "1" });
    switch (hostile.reads) {
    case Reads::Whole:
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(write.status, 0) << write.err;
        // A status of 0 alone would not show that the key was stored, so it is read back.
        EXPECT_EQ(defaults({ "read", "hostile", "added" }).out, "1\n");
        break;
    case Reads::Corrupt:
        EXPECT_EQ(read.status, 1);
        EXPECT_EQ(
            read.err, "sbsim defaults: hostile: " + path + " is not a property list with a dictionary at its root; it was left as it is\n");
        EXPECT_EQ(write.status, 1);
        EXPECT_EQ(write.err, read.err);
        break;
    case Reads::Unreadable:
        EXPECT_EQ(read.status, 1);
        EXPECT_EQ(read.err, "sbsim defaults: hostile: " + path + " cannot be read; it was left as it is\n");
        EXPECT_EQ(write.status, 1);
        EXPECT_EQ(write.err, read.err);
        break;
    }

    SbsimResult removed = defaults({ "delete", "hostile" });
    EXPECT_EQ(removed.status, 0) << removed.err;
    // symlink_status neither follows a link nor opens the file, so the check cannot wait on a
    // pipe.
    EXPECT_FALSE(fs::exists(fs::symlink_status(suite("hostile"))));
    // Counts every entry of Preferences, so a temporary or a copy left by the write or the delete
    // fails here too.
    EXPECT_EQ(std::distance(fs::directory_iterator(suite("hostile").parent_path()), fs::directory_iterator {}), 0)
        << "nothing is left beside it";
}

// A run is a replay on preferences made from its scenario alone, so a hostile file where the
// root keeps the extension's own suite neither stops it nor is touched by it.
TEST_P(HostileFiles, AsTheRootsOwnSuiteNeitherStopsNorChangesARun)
{
    const Hostile& hostile = GetParam();
    fs::path stored = suite("dr.tavisk.nimbrelprefs");
    hostile.make(stored);
    // Reading a pipe that has no writer would block this test, so for a pipe only its type is
    // compared after the run.
    bool isPipe = fs::is_fifo(fs::symlink_status(stored));
    std::string before = isPipe ? std::string() : readFile(stored);
    fs::path scenario = m_folder.path() / "s.json";
    // The nested braces become {"remoteLog": "127.66.…", "steps": [{"post": "Fine"}]}: the
    // innermost pair makes an object and the braces around it the array of steps.
    std::ofstream(scenario) << nlohmann::json { { "remoteLog", ownReceiver() }, { "steps", { { { "post", "Fine" } } } } }.dump();
    fs::path trace = m_folder.path() / "trace.jsonl";
    SbsimResult run = runSbsim({ "run", scenario.string(), "--root", m_root.string(), "--trace", trace.string() });
    EXPECT_EQ(run.status, 0) << run.err;
    // On a machine that refuses a run its own network, sbsim prints a notice about it; that is
    // taken out, and nothing else may remain.
    EXPECT_EQ(withoutSharedNetworkNotice(run.err), "");
    EXPECT_NE(readFile(trace).find("\"event\":\"loaded\""), std::string::npos);
    if (isPipe)
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(stored)));
    else
        EXPECT_EQ(readFile(stored), before) << "the root's suite is left as it was";
}

TEST_P(HostileFiles, AsAFilterSkipsItsLibraryWithOneSystemLogLine)
{
    const Hostile& hostile = GetParam();
    // The library is a copy of the working test extension, so only its filter can be the reason
    // for skipping it.
    fs::copy_file(TEST_EXTENSION_PATH, libraries() / "Hostile.dylib");
    hostile.make(libraries() / "Hostile.plist");
    fs::path scenario = m_folder.path() / "s.json";
    // The empty list is spelled out because empty braces would become null in this JSON library.
    std::ofstream(scenario) << nlohmann::json { { "remoteLog", ownReceiver() }, { "steps", nlohmann::json::array() } }.dump();
    fs::path trace = m_folder.path() / "trace.jsonl";
    SbsimResult run = runSbsim({ "run", scenario.string(), "--root", m_root.string(), "--trace", trace.string() });
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> loaderLines;
    std::vector<std::string> loaded;
    std::istringstream lines(readFile(trace));
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json event = nlohmann::json::parse(line);
        // rfind with position 0 matches only at the start of the text, so system log lines from
        // other senders are left out.
        if (event["event"] == "systemLog" && event["text"].get<std::string>().rfind("Substrate:", 0) == 0)
            loaderLines.push_back(event["text"]);
        if (event["event"] == "loaded")
            loaded.push_back(fs::path(event["path"].get<std::string>()).filename().string());
    }
    // Stops the test here when the count is wrong, since the next line reads the first element.
    ASSERT_EQ(loaderLines.size(), 1u);
    EXPECT_EQ(loaderLines[0], std::string("Substrate: skipping Hostile.dylib: ") + hostile.asFilter);
    EXPECT_EQ(loaded, (std::vector<std::string> { "TestExtension.dylib" })) << "the library beside it loads";
}

// A row's two outcomes can differ: the 1.5 MB XML is under the 4194304 bytes allowed to a suite,
// so there it is read and found corrupt, while as a filter its size alone turns it away. Names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, HostileFiles,
    testing::Values(
        // 1.5 MB, past the size a filter may have.
        Hostile {
            "XmlNesting100000", bytes([] { return hostile::xmlNesting(100000); }), Reads::Corrupt, "no readable filter Hostile.plist" },
        Hostile { "BinaryNesting100000", bytes([] { return hostile::binaryNesting(100000); }), Reads::Corrupt,
            "malformed filter (the property list holds nesting deeper than 256 levels)" },
        Hostile { "RepeatedOffsets64000", bytes([] { return hostile::repeatedOffsets(64000); }), Reads::Whole,
            "malformed filter (the property list has no Filter)" },
        Hostile { "SharedContainers40", bytes([] { return hostile::sharedContainers(40); }), Reads::Corrupt,
            "malformed filter (the property list holds shared containers that unfold beyond the file's size)" },
        Hostile { "NamedPipe", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, Reads::Unreadable,
            "no readable filter Hostile.plist" }),
    [](const testing::TestParamInfo<Hostile>& testCase) { return std::string(testCase.param.name); });

// A named pipe in a library's place, with a filter that matches: the loader looks at what it
// would open before it opens it.
TEST(HostileLibrary, ANamedPipeAsALibraryIsSkippedWithOneLine)
{
    TemporaryFolder folder;
    fs::path root = folder.path() / "root";
    makeRoot(root, true);
    fs::path libraries = root / "Library" / "MobileSubstrate" / "DynamicLibraries";
    ASSERT_EQ(mkfifo((libraries / "Pipe.dylib").c_str(), 0600), 0);
    // With a filter that matches, the loader gets as far as the library itself; without one it
    // would skip the library for its filter and the pipe would go untested.
    fs::copy_file(TEST_EXTENSION_FILTER, libraries / "Pipe.plist");
    fs::path scenario = folder.path() / "s.json";
    std::ofstream(scenario) << nlohmann::json { { "remoteLog", ownReceiver() }, { "steps", nlohmann::json::array() } }.dump();
    fs::path trace = folder.path() / "trace.jsonl";
    SbsimResult run = runSbsim({ "run", scenario.string(), "--root", root.string(), "--trace", trace.string() });
    ASSERT_EQ(run.status, 0) << run.err;
    std::string text = readFile(trace);
    EXPECT_NE(text.find("\"text\":\"Substrate: skipping Pipe.dylib: not a regular file\""), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(root / ".sbsim-extensions-loaded")) << "the next start is not in safe mode";
}

}
