// Filters that once stopped the loader: a string with a NUL inside made the plist library
// assert while the filter was read, which took the whole process down at start.

#include <substrate/Loader.h>
#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FilterInput, AStringWithANulInsideIsJudgedAndNeverStopsTheProcess)
{
    substrate::ProcessIdentity process { "com.apple.springboard", "SpringBoard", [](const std::string&) { return false; } };
    std::string bytes = support::readFile(std::filesystem::path(NIMBREL_SOURCE_DIR) / "fuzz/corpus/filter/regression-nul-in-string.plist");
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(substrate::evaluateFilter(bytes, process).verdict, substrate::FilterVerdict::Matches);

    std::string xml = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>Filter</key><dict><key>Bundles</key>)"
                      R"(<array><string>com.apple.springboard&#0;x</string></array></dict></dict></plist>)";
    EXPECT_NE(substrate::evaluateFilter(xml, process).verdict, substrate::FilterVerdict::Matches)
        << "a name with a NUL inside is not the name before it";
}

}
