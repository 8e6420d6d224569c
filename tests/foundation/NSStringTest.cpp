/*
 * Checks how strings are read, compared, copied, measured and shared, mostly as tables of UTF-8
 * input with the expected answers. Input goes in as bytes through stringWithUTF8String, lengths
 * come back in UTF-16 units, and utf8() is used to look at the text again. Several results are
 * asked for both by C++ call and by message, which must agree.
 */
#include <foundation/Foundation.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

TEST(NSString, BoolValueReadsTextAsThePlatformDoes)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // The rule: white space, then an optional sign, then zeros; true when the next character
    // is Y, y, T, t or 1 to 9.
    const std::vector<Case> cases = {
        { "YES", true },
        { "yes", true },
        { "Y", true },
        { "true", true },
        { "T", true },
        { "1", true },
        { "9", true },
        { "2abc", true },
        { "001", true },
        { "+1", true },
        { "-1", true },
        { "-00009", true },
        { "+y", true },
        { "  YES", true },
        { "\t\n y", true },
        { "\xC2\xA0YES", true }, // a no-break space is white space too
        { "0", false },
        { "00", false },
        { "-0", false },
        { "+0", false },
        { "0.5", false },
        { "0x1", false },
        { "NO", false },
        { "no", false },
        { "false", false },
        { "abc", false },
        { "", false },
        { "   ", false },
        { " - 1", false },
    };
    // Traced by the rule, "-00009" drops the sign and four zeros and stops at 9, so it is true.
    // "0.5" stops at the point and " - 1" at the space after its sign, so both are false.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(NSString::stringWithUTF8String(c.text)->boolValue(), c.expected);
        EXPECT_EQ(msgSend<bool>(NSString::stringWithUTF8String(c.text), NIM_SEL("boolValue")), c.expected)
            << "through the run time as well";
    }
}

TEST(NSString, NumericReadings)
{
    struct Case {
        const char* text;
        int intValue;
        long long longLongValue;
        double doubleValue;
    };
    // Each reading takes the longest leading number it understands and gives 0 when there is none.
    // "1e3" is 1 as an integer, because that reading stops at the e, but 1000 as a double. Values
    // out of range stop at the nearest limit: 99999999999 becomes INT_MAX yet still fits a long
    // long. Unlike strtod, doubleValue takes neither "0x10" nor "inf" as a number.
    const std::vector<Case> cases = {
        { "42", 42, 42, 42.0 },
        { "  -17xyz", -17, -17, -17.0 },
        { "+8", 8, 8, 8.0 },
        { "3.75", 3, 3, 3.75 },
        { "-.5", 0, 0, -0.5 },
        { "1e3", 1, 1, 1000.0 },
        { "2e", 2, 2, 2.0 },
        { "abc", 0, 0, 0.0 },
        { "", 0, 0, 0.0 },
        { "0x10", 0, 0, 0.0 },
        { "inf", 0, 0, 0.0 },
        { "99999999999", INT_MAX, 99999999999LL, 99999999999.0 },
        { "-99999999999", INT_MIN, -99999999999LL, -99999999999.0 },
        { "99999999999999999999", INT_MAX, LLONG_MAX, 1e20 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        Ref<NSString> text = NSString::stringWithUTF8String(c.text);
        EXPECT_EQ(text->intValue(), c.intValue);
        EXPECT_EQ(text->longLongValue(), c.longLongValue);
        EXPECT_DOUBLE_EQ(text->doubleValue(), c.doubleValue);
    }
}

TEST(NSString, CopyOfAMutableStringDoesNotSeeLaterChanges)
{
    Ref<NSMutableString> mutableName = NSMutableString::stringWithString(NS("Mail"));
    Ref<NSString> copy = mutableName->copy();
    mutableName->appendString(NS(" Beta"));
    EXPECT_EQ(copy->utf8(), "Mail");
    EXPECT_EQ(mutableName->utf8(), "Mail Beta");
    EXPECT_FALSE(copy->isKindOfClass(NSMutableString::staticClass())) << "the copy is immutable";

    Ref<NSString> viaRuntime = msgSend<Ref<NSString>>(mutableName, NIM_SEL("copy"));
    ASSERT_TRUE(viaRuntime);
    // The cast brings both pointers to the same type, so the comparison is of identity: a mutable
    // string must not hand out itself as its copy.
    EXPECT_NE(viaRuntime.get(), static_cast<NSString*>(mutableName.get()));
    mutableName->setString(NS("Maps"));
    // This copy was taken after the append and before setString, so it holds the text from between
    // the two.
    EXPECT_EQ(viaRuntime->utf8(), "Mail Beta");

    // Copying an immutable string gives the string itself: nothing can change it.
    Ref<NSString> immutable = NSString::stringWithUTF8String("Notes");
    EXPECT_EQ(immutable->copy().get(), immutable.get());

    // A mutable copy is a new, independent string.
    Ref<NSMutableString> mutableCopy = immutable->mutableCopy();
    mutableCopy->appendString(NS("!"));
    EXPECT_EQ(immutable->utf8(), "Notes");
    EXPECT_EQ(mutableCopy->utf8(), "Notes!");
}

TEST(NSString, EqualityIsByText)
{
    Ref<NSString> a = NSString::stringWithUTF8String("com.apple.Music");
    // The variable is typed as NSString but holds a mutable string, so the checks below compare
    // across the two classes.
    Ref<NSString> b = NSMutableString::stringWithString(NS("com.apple.Music"));
    EXPECT_TRUE(a->isEqualToString(b.get()));
    EXPECT_TRUE(msgSend<bool>(a, NIM_SEL("isEqualToString:"), b.get()));
    EXPECT_TRUE(a->isEqual(b.get()));
    // A hashed collection looks in the bucket the hash picks, so equal strings with different
    // hashes would not find each other as keys.
    EXPECT_EQ(a->hash(), b->hash()) << "equal strings hash alike";
    EXPECT_FALSE(a->isEqualToString(NS("com.apple.music"))) << "case matters";
    EXPECT_FALSE(a->isEqualToString(nullptr));
    // isEqual takes any kind of object, so it must answer no for a number and not treat it as
    // text.
    EXPECT_FALSE(a->isEqual(NSNumber::numberWithInt(1).get()));
}

TEST(NSString, LengthCountsUTF16Units)
{
    struct Case {
        const char* text;
        NSUInteger length;
    };
    const std::vector<Case> cases = {
        { "", 0 }, { "abc", 3 }, { "caf\xC3\xA9", 4 }, // é is one unit
        { "\xE2\x98\x95", 1 }, // hot beverage, in the basic plane
        { "\xF0\x9F\x98\x80", 2 }, // a face, outside it: two units
        { "a\xFFz", 3 }, // an invalid byte counts as one replacement character
    };
    // Units are not bytes: the cup takes three bytes and one unit, the face four bytes and two
    // units.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NSString::stringWithUTF8String(c.text)->length(), c.length);
    }
}

TEST(NSString, UTF8StringGivesTheBytes)
{
    Ref<NSString> text = NSString::stringWithUTF8String("Caf\xC3\xA9");
    EXPECT_STREQ(text->UTF8String(), "Caf\xC3\xA9");
    EXPECT_STREQ(msgSend<const char*>(text, NIM_SEL("UTF8String")), "Caf\xC3\xA9");
    // Null text gives a null reference, which is different from an empty string.
    EXPECT_FALSE(NSString::stringWithUTF8String(nullptr));
}

TEST(NSString, LiteralsAreInternedConstants)
{
    // The lambda lets a single NS call site run twice; the NS below it is a second site with the
    // same text.
    auto literal = [] { return NS("isEnabled"); };
    NSString* first = literal();
    EXPECT_EQ(literal(), first) << "one call site gives one object";
    EXPECT_EQ(NS("isEnabled"), first) << "the same text anywhere gives the same constant";
    EXPECT_EQ(first->utf8(), "isEnabled");
    {
        // Taking and dropping references must leave the constant alive.
        Ref<NSString> held = first;
    }
    // Had the scope above released the last reference, this would read a destroyed object. Callers
    // depend on that when they pass NS(...) as a plain pointer without holding it.
    EXPECT_EQ(NS("isEnabled")->utf8(), "isEnabled");
}

TEST(NSString, PrefixesSuffixesAndAppending)
{
    Ref<NSString> text = NSString::stringWithUTF8String("com.apple.springboard");
    EXPECT_TRUE(text->hasPrefix(NS("com.apple")));
    EXPECT_FALSE(text->hasPrefix(NS("apple")));
    EXPECT_FALSE(text->hasPrefix(NS(""))) << "the platform answers NO for an empty prefix";
    EXPECT_TRUE(text->hasSuffix(NS("board")));
    EXPECT_FALSE(text->hasSuffix(nullptr));
    EXPECT_EQ(text->stringByAppendingString(NS(".plist"))->utf8(), "com.apple.springboard.plist");
    EXPECT_EQ(text->utf8(), "com.apple.springboard") << "appending makes a new string";
}

}
