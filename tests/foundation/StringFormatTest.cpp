/*
 * Checks the text that NSString's printf-style formatting builds, through stringWithFormat,
 * initWithFormat and appendFormat. A table pairs texts written by hand with closures that do the
 * formatting, and one loop compares the UTF-8 of each result. The tests after it cover what such a
 * table can't show: how %@ gets a description, that %n stores nothing, a zero character inside the
 * text, and one va_list read twice.
 */
#include <foundation/Foundation.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

struct FormatCase {
    const char* what;
    std::string expected;
    // Variadic arguments can't be stored in a row, so the whole call is kept as a closure and made
    // inside the loop, under the row's trace.
    std::function<Ref<NSString>()> format;
};

TEST(StringFormat, PrintfConversionsAndObjects)
{
    // Each expected text is written out by hand from the printf rules (and, for %@, from the
    // object's description).
    NSString* identifier = NS("com.apple.mobilemail");
    // Some rows need arithmetic. In the narrow lengths, 257 is 0x101 and 65537 is 0x10001, so the
    // low byte and the low 16 bits are both 1, while -1 cut to an unsigned byte is 255. A star
    // width of -3 means left-justified in three columns, hence "7" and two spaces.
    const std::vector<FormatCase> cases = {
        { "the remote log's counter line", "3) com.apple.mobilemail",
            [&] { return NSString::stringWithFormat(NS("%d) %@"), 3, identifier); } },
        { "the removal line", "com.apple.mobilemail removed from dictionary",
            [&] { return NSString::stringWithFormat(NS("%@ removed from dictionary"), identifier); } },
        { "null object", "(null)", [] { return NSString::stringWithFormat(NS("%@"), static_cast<Object*>(nullptr)); } },
        { "number object", "7 and 2.5",
            [] {
                // %@ reads a plain pointer from the variable arguments, so the numbers go in
                // through get(). The temporary references live until the end of the full
                // expression, which keeps both objects alive during the call.
                return NSString::stringWithFormat(NS("%@ and %@"), NSNumber::numberWithInt(7).get(), NSNumber::numberWithDouble(2.5).get());
            } },
        { "non-ASCII object", "h\xC3\xA9llo \xE2\x98\x95",
            [] { return NSString::stringWithFormat(NS("%@"), NS("h\xC3\xA9llo \xE2\x98\x95")); } },
        { "width of an object counts characters", "   ab|ab   |  \xC3\xA9",
            [] { return NSString::stringWithFormat(NS("%5@|%-5@|%3@"), NS("ab"), NS("ab"), NS("\xC3\xA9")); } },
        { "width and flags", "   42|42   |00042|+5| 5",
            [] { return NSString::stringWithFormat(NS("%5d|%-5d|%05d|%+d|% d"), 42, 42, 42, 5, 5); } },
        { "unsigned bases", "ff FF 10 0xff 4294967295",
            [] { return NSString::stringWithFormat(NS("%x %X %o %#x %u"), 255u, 255u, 8u, 255u, 4294967295u); } },
        { "length modifiers", "-1 -2 -3 4 18446744073709551615",
            [] {
                // Each argument has the exact type that its length modifier reads; a narrower one
                // would be undefined behaviour. The last expected number is 2^64 - 1, so the row
                // holds where unsigned long has 64 bits.
                return NSString::stringWithFormat(NS("%ld %lld %qd %zu %lu"), -1L, -2LL, -3LL, static_cast<std::size_t>(4), ULONG_MAX);
            } },
        { "narrow lengths cut the promoted int", "1 1 255",
            [] { return NSString::stringWithFormat(NS("%hhd %hd %hhu"), 257, 65537, -1); } },
        { "the router's position line", "1.500000 -0.250000", [] { return NSString::stringWithFormat(NS("%f %f"), 1.5, -0.25); } },
        { "precision and exponent forms", "3.14|   2.500|1.234568e+04|0.0001|1E+06",
            [] { return NSString::stringWithFormat(NS("%.2f|%8.3f|%e|%g|%G"), 3.14159, 2.5, 12345.678, 0.0001, 1e6); } },
        { "star width and precision", "   7|7  |1.00|x",
            [] { return NSString::stringWithFormat(NS("%*d|%*d|%.*f|%.*s"), 4, 7, -3, 7, 2, 1.0, 1, "xyz"); } },
        { "characters", "ok\xC3\xA9", [] { return NSString::stringWithFormat(NS("%c%c%C"), 'o', 'k', 0xE9); } },
        { "C strings", "a and (null) abc",
            [] { return NSString::stringWithFormat(NS("%s and %s %.3s"), "a", static_cast<const char*>(nullptr), "abcdef"); } },
        { "percent sign", "100%", [] { return NSString::stringWithFormat(NS("100%%")); } },
        { "null pointer", "0x0", [] { return NSString::stringWithFormat(NS("%p"), static_cast<void*>(nullptr)); } },
        { "pointer", "0x1234", [] { return NSString::stringWithFormat(NS("%p"), reinterpret_cast<void*>(0x1234)); } },
        { "empty format", "", [] { return NSString::stringWithFormat(NS("")); } },
        { "lone percent at the end", "50%", [] { return NSString::stringWithFormat(NS("50%")); } },
        { "unknown conversion stays as written", "%k 1", [] { return NSString::stringWithFormat(NS("%k %d"), 1); } },
        { "long double", "0.5", [] { return NSString::stringWithFormat(NS("%.1Lf"), 0.5L); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<NSString> result = c.format();
        // A null result ends the whole test here, because the next line would read through it.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->utf8(), c.expected);
    }
}

TEST(StringFormat, ObjectsAreDescribedThroughTheRunTime)
{
    // A class that describes itself: %@ must reach its description by message, not by
    // NSObject's C++ member.
    struct Named : NSObject {
        static Class staticClass()
        {
            // The function-local static builds the class once, on the first call. Listing
            // description as a method of the class is what lets a message find it.
            static Class cls
                = rt::ClassBuilder<Named>("FormatTestNamed", NSObject::staticClass()).method<&Named::description>("description").build();
            return cls;
        }
        Ref<NSString> description() const override { return NSString::stringWithUTF8String("I am named"); }
    };
    Ref<Named> named = make<Named>();
    EXPECT_EQ(NSString::stringWithFormat(NS("<%@>"), named.get())->utf8(), "<I am named>");

    Ref<NSObject> plain = make<NSObject>();
    char address[32];
    // The address differs from run to run, so the expected text is built from the live object.
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(plain.get()));
    EXPECT_EQ(NSString::stringWithFormat(NS("%@"), plain.get())->utf8(), std::string("<NSObject: ") + address + ">");

    // An object of the run time's own root class answers no description; it is still described.
    Ref<Object> bare = make<Object>();
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(bare.get()));
    EXPECT_EQ(NSString::stringWithFormat(NS("%@"), bare.get())->utf8(), std::string("<Object: ") + address + ">");
}

TEST(StringFormat, PercentNWritesNothing)
{
    // Had %n stored its count, this would become 2, the length of "ab".
    int untouched = 99;
    Ref<NSString> result = NSString::stringWithFormat(NS("ab%ncd%d"), &untouched, 5);
    EXPECT_EQ(result->utf8(), "abcd5") << "the pointer is consumed, so the next argument still lines up";
    EXPECT_EQ(untouched, 99) << "a format never writes into the caller's memory";
}

TEST(StringFormat, ZeroCharacterIsKeptButEndsTheCString)
{
    Ref<NSString> result = NSString::stringWithFormat(NS("ab%cde"), 0);
    // The length of 5 is given because a string made from the bare literal would stop at the zero
    // and compare as "ab".
    EXPECT_EQ(result->utf8(), std::string("ab\0de", 5));
    EXPECT_STREQ(result->UTF8String(), "ab");
}

Ref<NSString> formatTwiceFromOneList(NSString* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Both calls get the same list with no va_start between them. If the first one used up the
    // caller's list, the second would read past the three arguments.
    Ref<NSString> first = make<NSString>()->initWithFormat(format, arguments);
    Ref<NSString> second = make<NSString>()->initWithFormat(format, arguments);
    va_end(arguments);
    EXPECT_EQ(first->utf8(), second->utf8()) << "initWithFormat reads its own copy of the list";
    return first;
}

TEST(StringFormat, InitWithFormatTakesACapturedList)
{
    EXPECT_EQ(formatTwiceFromOneList(NS("%d-%@-%s"), 12, NS("x"), "y")->utf8(), "12-x-y");
    // A null format gives a null reference, unlike the empty format in the table, which gives an
    // empty string.
    EXPECT_FALSE(make<NSString>()->initWithFormat(nullptr, nullptr)) << "no format, no string";
}

TEST(StringFormat, MutableStringAppendsFormats)
{
    Ref<NSMutableString> text = NSMutableString::string();
    text->appendFormat(NS("%d"), 1);
    text->appendString(NS(", "));
    text->appendFormat(NS("%@"), NS("two"));
    EXPECT_EQ(text->utf8(), "1, two");
}

}
