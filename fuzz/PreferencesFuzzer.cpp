// Preference suites read from arbitrary bytes (binary and XML property lists and anything
// else): reading never fails worse than saying the suite is corrupt, a corrupt suite is never
// written over, and a readable one takes a new value and reads back with it.

#include <foundation/Foundation.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::filesystem::path preferencesFolder()
{
    static std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "nimbrel-fuzz-prefs-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::filesystem::path root = pattern;
        std::filesystem::create_directories(root / "Library" / "Preferences");
        NSUserDefaults::setPreferencesRoot(root.string());
        return root / "Library" / "Preferences";
    }();
    return folder;
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::filesystem::path file = preferencesFolder() / "fuzz.suite.plist";
    std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    Ref<NSUserDefaults> suite = make<NSUserDefaults>()->initWithSuiteName(NS("fuzz.suite"));
    auto stored = suite->storedValues();
    Ref<Object> value = suite->objectForKey(NS("isEnabled"));
    Ref<NSDictionary> everything = suite->dictionaryRepresentation();
    (void)value;
    (void)everything;

    bool written = suite->writeObject(NSNumber::numberWithInt(7).get(), NS("fuzzKey"));
    if (stored.status == NSUserDefaults::SuiteStatus::Ok) {
        // A suite that reads takes a value and keeps every value it held.
        if (!written)
            std::abort();
        auto again = suite->storedValues();
        if (again.status != NSUserDefaults::SuiteStatus::Ok || !again.values->objectForKey(NS("fuzzKey")))
            std::abort();
        for (auto& [key, entry] : stored.values->entries()) {
            if (key != "fuzzKey" && !again.values->objectForKey(entry.key.get()))
                std::abort();
        }
    } else if (stored.status == NSUserDefaults::SuiteStatus::Corrupt) {
        // A corrupt suite is left exactly as it is.
        if (written || readAll(file) != bytes)
            std::abort();
    }
    return 0;
}
