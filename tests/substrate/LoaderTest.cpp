/*
 * Fills a temporary root with small libraries and their filter files, runs the loader on it as if
 * inside SpringBoard, and compares the libraries loaded and the lines logged with what is
 * expected. addLibrary writes a library and its filter side by side under one name. load then runs
 * the loader, calls into the libraries it returns to prove they are really mapped, and hands back
 * their file names in the loader's order. Libraries must be in place before load is called. One
 * test skips the folder and asks evaluateFilter directly.
 */
#include "../support/HostilePropertyLists.h"

#include <runtime/Runtime.h>
#include <substrate/Loader.h>
#include <support/BinaryPlist.h>
#include <support/TemporaryFolder.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// The bundle listed here is the one springBoard() reports, so this filter matches.
const char* matchingXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>Filter</key><dict><key>Bundles</key><array><string>com.apple.springboard</string></array></dict></dict></plist>
)";

// Builds a root dictionary whose Filter holds one key with an array of strings. Appending or
// setting an item hands it to its parent, so the whole tree hangs from root, and binaryPlist frees
// it after writing the bytes.
std::string binaryFilter(const char* key, std::vector<std::string> values)
{
    plist_t root = plist_new_dict();
    plist_t filter = plist_new_dict();
    plist_t array = plist_new_array();
    for (auto& v : values)
        plist_array_append_item(array, plist_new_string(v.c_str()));
    plist_dict_set_item(filter, key, array);
    plist_dict_set_item(root, "Filter", filter);
    return support::binaryPlist(root);
}

// The last member answers whether a class exists by asking the run time. That is what lets a
// Classes filter naming Object match while one naming NoSuchClassAnywhere does not.
substrate::ProcessIdentity springBoard()
{
    return { "com.apple.springboard", "SpringBoard", [](const std::string& name) { return objc_getClass(name.c_str()) != nullptr; } };
}

class LoaderTest : public ::testing::Test {
protected:
    // Runs before each test body, because addLibrary neither creates the folder nor copes without
    // it.
    void SetUp() override { fs::create_directories(substrate::dynamicLibrariesFolder(m_root)); }

    // A null filter leaves the library without a property list. With loadable false the library is
    // a text file, which gets as far as dlopen and fails there. A name can be used once per test,
    // since copy_file throws when the target exists.
    void addLibrary(const std::string& name, const std::string* filter, bool loadable = true)
    {
        fs::path folder = substrate::dynamicLibrariesFolder(m_root);
        if (loadable)
            fs::copy_file(LOADER_PROBE_PATH, folder / (name + ".dylib"));
        else
            std::ofstream(folder / (name + ".dylib")) << "not a shared object";
        if (filter)
            std::ofstream(folder / (name + ".plist"), std::ios::binary) << *filter;
    }

    // Log lines are appended to the caller's vector, in the order the loader reports them.
    std::vector<std::string> load(std::vector<std::string>& log)
    {
        substrate::LoaderOptions options { m_root, springBoard(), [&](const std::string& line) { log.push_back(line); }, {}, {} };
        std::vector<std::string> names;
        for (auto& library : substrate::loadDynamicLibraries(options)) {
            auto answer = reinterpret_cast<int (*)()>(dlsym(library.handle, "loaderProbeAnswer"));
            // The null check comes first so that a missing symbol fails the expectation instead of
            // crashing the test. It is an EXPECT because the fatal ASSERT macros need a function
            // that returns void.
            EXPECT_TRUE(answer && answer() == 42) << "the library loaded is the one on disk";
            names.push_back(library.path.filename().string());
        }
        return names;
    }

    // Must stay declared before m_root, which is initialized from its path; members are
    // initialized in declaration order.
    support::TemporaryFolder m_folder { "nimbrel-loader" };
    fs::path m_root { m_folder.path() };
};

TEST_F(LoaderTest, LoadsWhatMatchesInNameOrderAndSkipsTheRestWithOneLineEach)
{
    std::string xml = matchingXml;
    // The first value does not match and the second does, so one matching value in an array is
    // enough.
    std::string bundles = binaryFilter("Bundles", { "com.example.other", "com.apple.springboard" });
    std::string executables = binaryFilter("Executables", { "SpringBoard" });
    std::string otherBundle = binaryFilter("Bundles", { "com.apple.mobilesafari" });
    std::string knownClass = binaryFilter("Classes", { "Object" });
    std::string unknownClass = binaryFilter("Classes", { "NoSuchClassAnywhere" });
    std::string notAPlist = "this is not a property list";
    std::string noFilter = R"(<?xml version="1.0"?><plist version="1.0"><dict/></plist>)";
    std::string filterNotArray
        = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Filter</key><dict><key>Bundles</key><string>com.apple.springboard</string></dict></dict></plist>)";

    struct Case {
        const char* name;
        const std::string* filter;
        bool loadable;
        bool loads;
        const char* logged; // the start of the one log line, or null
    };
    // B_xml is written before A_binary, so the order of creation differs from the name order
    // expected below. Of the eleven libraries four load, two are passed over silently because
    // their filters do not match, and five are skipped with a log line.
    Case cases[] = {
        { "B_xml", &xml, true, true, nullptr },
        { "A_binary", &bundles, true, true, nullptr },
        { "C_executable", &executables, true, true, nullptr },
        { "D_otherBundle", &otherBundle, true, false, nullptr },
        { "E_class", &knownClass, true, true, nullptr },
        { "F_unknownClass", &unknownClass, true, false, nullptr },
        { "G_missingPlist", nullptr, true, false, "Substrate: skipping G_missingPlist.dylib: no readable filter" },
        { "H_notAPlist", &notAPlist, true, false,
            "Substrate: skipping H_notAPlist.dylib: malformed filter (the file is not a property list)" },
        { "I_noFilter", &noFilter, true, false,
            "Substrate: skipping I_noFilter.dylib: malformed filter (the property list has no Filter)" },
        { "J_notArray", &filterNotArray, true, false, "Substrate: skipping J_notArray.dylib: malformed filter (Bundles is not an array)" },
        { "K_doesNotLoad", &xml, false, false, "Substrate: skipping K_doesNotLoad.dylib: dlopen failed: " },
    };
    for (auto& c : cases)
        addLibrary(c.name, c.filter, c.loadable);

    std::vector<std::string> log;
    std::vector<std::string> loaded = load(log);
    EXPECT_EQ(loaded, (std::vector<std::string> { "A_binary.dylib", "B_xml.dylib", "C_executable.dylib", "E_class.dylib" }))
        << "matching libraries load in name order, and a bad one never stops the others";

    size_t expectedLines = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.logged)
            continue;
        ++expectedLines;
        bool found = false;
        for (auto& line : log)
            found = found || line.rfind(c.logged, 0) == 0;
        EXPECT_TRUE(found) << "expected a line starting with: " << c.logged;
    }
    // The prefixes name different files, so no line can serve two cases. Together with the count
    // of five, this means exactly one line for each logged case and no others.
    EXPECT_EQ(log.size(), expectedLines) << "one line per skipped library, none for a filter that simply does not match";
    for (auto& line : log) {
        if (line.find("K_doesNotLoad") != std::string::npos) {
            // The first and last positions of the name differ only when it occurs at least twice:
            // once in the loader's own words and once in the error text.
            EXPECT_NE(line.find("K_doesNotLoad.dylib"), line.rfind("K_doesNotLoad.dylib")) << "the dlerror text names the file again";
        }
    }
}

TEST_F(LoaderTest, HostileFiltersAndLibrariesAreSkippedWithOneLineEach)
{
    fs::path folder = substrate::dynamicLibrariesFolder(m_root);
    // The returned function keeps its own copy of the bytes, since the generated string is a
    // temporary that is gone by the time the file is written.
    auto write = [](const std::string& bytes) { return [bytes](const fs::path& p) { std::ofstream(p, std::ios::binary) << bytes; }; };
    // A failed assertion here leaves just this lambda, not the test.
    auto pipe = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); };
    auto copyProbe = [](const fs::path& p) { fs::copy_file(LOADER_PROBE_PATH, p); };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> library;
        std::function<void(const fs::path&)> filter;
        // The whole line, unlike the prefixes in the test above. Size decides which refusal is
        // expected: an XML level takes 15 bytes, so 60,000 levels make about 900 kB, which is read
        // and refused for its nesting, while 100,000 make about 1.5 MB and count as unreadable. A
        // binary level takes about 9 bytes with its offset, so 100,000 of those still get as far
        // as the nesting check.
        const char* logged;
    };
    // Each would have crashed or stopped the loader: the plist library's stack overflowed on
    // the nesting, unfolded the shared arrays into 2^40 nodes, and opening a named pipe waits
    // for a writer.
    const Case cases[] = {
        { "A_binaryNesting", copyProbe, write(hostile::binaryNesting(100000)),
            "Substrate: skipping A_binaryNesting.dylib: malformed filter (the property list holds nesting deeper than 256 levels)" },
        { "B_xmlNesting", copyProbe, write(hostile::xmlNesting(60000)),
            "Substrate: skipping B_xmlNesting.dylib: malformed filter (the property list holds nesting deeper than 256 levels)" },
        { "C_xmlNestingPastTheCap", copyProbe, write(hostile::xmlNesting(100000)),
            "Substrate: skipping C_xmlNestingPastTheCap.dylib: no readable filter C_xmlNestingPastTheCap.plist" },
        { "D_sharedContainers", copyProbe, write(hostile::sharedContainers(40)),
            "Substrate: skipping D_sharedContainers.dylib: malformed filter (the property list holds shared containers that unfold "
            "beyond the file's size)" },
        { "E_pipeAsFilter", copyProbe, pipe, "Substrate: skipping E_pipeAsFilter.dylib: no readable filter E_pipeAsFilter.plist" },
        { "F_pipeAsLibrary", pipe, write(matchingXml), "Substrate: skipping F_pipeAsLibrary.dylib: not a regular file" },
    };
    for (const auto& c : cases) {
        c.library(folder / (std::string(c.name) + ".dylib"));
        c.filter(folder / (std::string(c.name) + ".plist"));
    }
    // The name sorts after the six bad ones, so loading it shows that the loader got past them.
    std::string fine = matchingXml;
    addLibrary("Z_fine", &fine);

    std::vector<std::string> log;
    EXPECT_EQ(load(log), (std::vector<std::string> { "Z_fine.dylib" })) << "the library after them still loads";
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(c.logged);
    // Compares the complete log, order included, so the cases must stay listed in name order.
    EXPECT_EQ(log, expected);
}

TEST_F(LoaderTest, EveryKeyPresentMustMatch)
{
    // Bundles matches and Executables does not. The filter is well formed, so the verdict must be
    // DoesNotMatch, not Malformed.
    const char* both = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Filter</key><dict>
        <key>Bundles</key><array><string>com.apple.springboard</string></array>
        <key>Executables</key><array><string>NotSpringBoard</string></array></dict></dict></plist>)";
    EXPECT_EQ(substrate::evaluateFilter(both, springBoard()).verdict, substrate::FilterVerdict::DoesNotMatch);
    EXPECT_EQ(substrate::evaluateFilter("", springBoard()).verdict, substrate::FilterVerdict::Malformed);
}

TEST_F(LoaderTest, MissingFolderLoadsNothingQuietly)
{
    // SetUp has already created the folder, so it has to be taken away again.
    fs::remove_all(m_root / "Library");
    std::vector<std::string> log;
    EXPECT_TRUE(load(log).empty());
    EXPECT_TRUE(log.empty());
}

}
