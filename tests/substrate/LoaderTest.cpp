#include <runtime/Runtime.h>
#include <substrate/Loader.h>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <dlfcn.h>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* matchingXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>Filter</key><dict><key>Bundles</key><array><string>com.apple.springboard</string></array></dict></dict></plist>
)";

std::string binaryFilter(const char* key, std::vector<std::string> values)
{
    plist_t root = plist_new_dict();
    plist_t filter = plist_new_dict();
    plist_t array = plist_new_array();
    for (auto& v : values)
        plist_array_append_item(array, plist_new_string(v.c_str()));
    plist_dict_set_item(filter, key, array);
    plist_dict_set_item(root, "Filter", filter);
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    std::string bytes(data, length);
    free(data);
    plist_free(root);
    return bytes;
}

substrate::ProcessIdentity springBoard()
{
    return { "com.apple.springboard", "SpringBoard", [](const std::string& name) { return objc_getClass(name.c_str()) != nullptr; } };
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/nimbrel-loader-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(substrate::dynamicLibrariesFolder(m_root));
    }
    void TearDown() override { fs::remove_all(m_root); }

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

    std::vector<std::string> load(std::vector<std::string>& log)
    {
        substrate::LoaderOptions options { m_root, springBoard(), [&](const std::string& line) { log.push_back(line); }, {}, {} };
        std::vector<std::string> names;
        for (auto& library : substrate::loadDynamicLibraries(options)) {
            auto answer = reinterpret_cast<int (*)()>(dlsym(library.handle, "loaderProbeAnswer"));
            EXPECT_TRUE(answer && answer() == 42) << "the library loaded is the one on disk";
            names.push_back(library.path.filename().string());
        }
        return names;
    }

    fs::path m_root;
};

TEST_F(LoaderTest, LoadsWhatMatchesInNameOrderAndSkipsTheRestWithOneLineEach)
{
    std::string xml = matchingXml;
    std::string bundles = binaryFilter("Bundles", { "com.example.other", "com.apple.springboard" });
    std::string executables = binaryFilter("Executables", { "SpringBoard" });
    std::string otherBundle = binaryFilter("Bundles", { "com.apple.mobilesafari" });
    std::string knownClass = binaryFilter("Classes", { "Object" });
    std::string unknownClass = binaryFilter("Classes", { "NoSuchClassAnywhere" });
    std::string notAPlist = "this is not a property list";
    std::string noFilter = R"(<?xml version="1.0"?><plist version="1.0"><dict/></plist>)";
    std::string filterNotArray = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Filter</key><dict><key>Bundles</key><string>com.apple.springboard</string></dict></dict></plist>)";

    struct Case {
        const char* name;
        const std::string* filter;
        bool loadable;
        bool loads;
        const char* logged; // the start of the one log line, or null
    };
    Case cases[] = {
        { "B_xml", &xml, true, true, nullptr },
        { "A_binary", &bundles, true, true, nullptr },
        { "C_executable", &executables, true, true, nullptr },
        { "D_otherBundle", &otherBundle, true, false, nullptr },
        { "E_class", &knownClass, true, true, nullptr },
        { "F_unknownClass", &unknownClass, true, false, nullptr },
        { "G_missingPlist", nullptr, true, false, "Substrate: skipping G_missingPlist.dylib: no readable filter" },
        { "H_notAPlist", &notAPlist, true, false, "Substrate: skipping H_notAPlist.dylib: malformed filter (the file is not a property list)" },
        { "I_noFilter", &noFilter, true, false, "Substrate: skipping I_noFilter.dylib: malformed filter (the property list has no Filter)" },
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
    EXPECT_EQ(log.size(), expectedLines) << "one line per skipped library, none for a filter that simply does not match";
    for (auto& line : log) {
        if (line.find("K_doesNotLoad") != std::string::npos) {
            EXPECT_NE(line.find("K_doesNotLoad.dylib"), line.rfind("K_doesNotLoad.dylib")) << "the dlerror text names the file again";
        }
    }
}

TEST_F(LoaderTest, EveryKeyPresentMustMatch)
{
    const char* both = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Filter</key><dict>
        <key>Bundles</key><array><string>com.apple.springboard</string></array>
        <key>Executables</key><array><string>NotSpringBoard</string></array></dict></dict></plist>)";
    EXPECT_EQ(substrate::evaluateFilter(both, springBoard()).verdict, substrate::FilterVerdict::DoesNotMatch);
    EXPECT_EQ(substrate::evaluateFilter("", springBoard()).verdict, substrate::FilterVerdict::Malformed);
}

TEST_F(LoaderTest, MissingFolderLoadsNothingQuietly)
{
    fs::remove_all(m_root / "Library");
    std::vector<std::string> log;
    EXPECT_TRUE(load(log).empty());
    EXPECT_TRUE(log.empty());
}

}
