#include "../support/HostilePropertyLists.h"

#include <foundation/PropertyListPrecheck.h>
#include <support/BinaryPlist.h>
#include <support/TemporaryFolder.h>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using hostile::BinaryList;
using ns::plist::Hazard;

std::string libplistBinary()
{
    plist_t root = plist_new_dict();
    plist_t list = plist_new_array();
    for (int i = 0; i < 50; ++i)
        plist_array_append_item(list, plist_new_string("the same text each time"));
    plist_dict_set_item(root, "list", list);
    plist_dict_set_item(root, "isEnabled", plist_new_bool(1));
    return support::binaryPlist(root);
}

std::string sourceFile(const std::string& relative)
{
    return support::readFile(std::filesystem::path(std::getenv("NIMBREL_SOURCE_DIR")) / relative);
}

// An array that holds itself, under a dictionary.
std::string binaryCycle()
{
    BinaryList list(1, 1);
    list.point(list.object(list.container(0xD0, 1, { 1, 2 })));
    list.point(list.object(BinaryList::asciiString("loop")));
    list.point(list.object(list.container(0xA0, 1, { 2 })));
    return list.finish(0);
}

// A dictionary whose value is object 7 of a list of three.
std::string referenceBeyondTheObjects()
{
    BinaryList list(1, 1);
    list.point(list.object(list.container(0xD0, 1, { 1, 7 })));
    list.point(list.object(BinaryList::asciiString("k")));
    list.point(list.object(std::string(1, '\x09')));
    return list.finish(0);
}

// The same string object as a key of a thousand dictionaries: each is looked at once, and the
// key's zero found through any of them.
std::string sharedKeyWithZero()
{
    BinaryList list(2, 2);
    std::vector<std::uint64_t> values;
    for (std::uint64_t i = 0; i < 1000; ++i)
        values.push_back(3 + i);
    list.point(list.object(list.container(0xA0, values.size(), values)));
    list.point(list.object(BinaryList::asciiString(std::string("a\0b", 3))));
    list.point(list.object(std::string(1, '\x08')));
    for (std::uint64_t i = 0; i < 1000; ++i)
        list.point(list.object(list.container(0xD0, 1, { 1, 2 })));
    // The top is a dictionary holding the array, so that the array is reached.
    list.point(list.object(list.container(0xD0, 1, { 1003 + 1, 0 })));
    list.point(list.object(BinaryList::asciiString("top")));
    return list.finish(1003);
}

// The bytes are made when the case runs: listing the tests must not read files.
struct Case {
    const char* name;
    std::function<std::string()> bytes;
    Hazard hazard;
};

std::string xml(const std::string& body) { return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>"; }

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Precheck : public ::testing::TestWithParam<Case> { };

TEST_P(Precheck, FindsTheHazardOrNone)
{
    const Case& c = GetParam();
    std::string bytes = c.bytes();
    EXPECT_EQ(ns::plist::findHazard(bytes.data(), bytes.size()), c.hazard);
}

INSTANTIATE_TEST_SUITE_P(Lists, Precheck,
    ::testing::Values(
        // Lists that are fine, from the plist library itself and at the limits.
        Case { "LibraryWrittenBinary", [] { return libplistBinary(); }, Hazard::None },
        Case { "XmlAtTheLimit", [] { return hostile::xmlNesting(ns::plist::maximumNesting - 1); }, Hazard::None },
        Case { "XmlOneLevelTooDeep", [] { return hostile::xmlNesting(ns::plist::maximumNesting); }, Hazard::TooDeep },
        Case { "BinaryAtTheLimit", [] { return hostile::binaryNesting(ns::plist::maximumNesting - 1); }, Hazard::None },
        Case { "BinaryOneLevelTooDeep", [] { return hostile::binaryNesting(ns::plist::maximumNesting); }, Hazard::TooDeep },
        Case { "XmlNesting100000", [] { return hostile::xmlNesting(100000); }, Hazard::TooDeep },
        Case { "BinaryNesting100000", [] { return hostile::binaryNesting(100000); }, Hazard::TooDeep },
        // Tags that open nothing: empty elements, and tags inside comments and character data.
        Case { "XmlEmptyContainers",
            [] { return xml("<dict><key>a</key><array>" + repeated("<array/><dict />", 1000) + "</array></dict>"); }, Hazard::None },
        Case { "XmlTagsInAComment", [] { return xml("<!--" + repeated("<array>", 1000) + "--><dict/>"); }, Hazard::None },
        Case { "XmlTagsInCharacterData",
            [] { return xml("<dict><key>a</key><string><![CDATA[" + repeated("<dict>", 1000) + "]]></string></dict>"); }, Hazard::None },
        Case { "XmlTagsWithSpace", [] { return xml(repeated("<array >", 300)); }, Hazard::TooDeep },
        Case { "XmlZeroReference", [] { return xml("<dict><key>a&#x0;</key><true/></dict>"); }, Hazard::KeyWithZeroCharacter },
        Case { "BinaryKeyWithZero", [] { return sourceFile("fuzz/corpus/preferences/regression-nul-in-key.plist"); },
            Hazard::KeyWithZeroCharacter },
        Case { "BinarySharedKeyWithZero", [] { return sharedKeyWithZero(); }, Hazard::KeyWithZeroCharacter },
        // A few levels of sharing stay within the bytes; forty would unfold into 2^40 nodes.
        Case { "BinarySharedFewLevels", [] { return hostile::sharedContainers(3); }, Hazard::None },
        Case { "BinarySharedFortyLevels", [] { return hostile::sharedContainers(40); }, Hazard::UnfoldsTooFar },
        Case { "BinaryRepeatedOffsets", [] { return hostile::repeatedOffsets(64000); }, Hazard::None },
        Case { "BinaryCycle", [] { return binaryCycle(); }, Hazard::Cycle },
        Case { "BinaryReferenceBeyondTheObjects", [] { return referenceBeyondTheObjects(); }, Hazard::Unfollowable },
        Case { "BinaryCutShort", [] { return libplistBinary().substr(0, 30); }, Hazard::Unfollowable }),
    [](const ::testing::TestParamInfo<Case>& testCase) { return std::string(testCase.param.name); });

}
