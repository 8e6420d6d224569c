#include <foundation/Foundation.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr unsigned untouched = 0xDEADBEEF;

struct HexCase {
    const char* text;
    NSUInteger start;
    bool found;
    unsigned value;
    NSUInteger end;
};

TEST(NSScanner, ScanHexIntReadsAsThePlatformDoes)
{
    // Values worked out by hand from the digits; positions are in UTF-16 units.
    const std::vector<HexCase> cases = {
        { "#FF8800", 1, true, 0xFF8800, 7 },
        { "#FFF", 1, true, 0xFFF, 4 },
        { "#80102030", 1, true, 0x80102030, 9 },
        { "FF8800", 1, true, 0xF8800, 6 },
        { "#ff8800", 1, true, 0xFF8800, 7 },
        { "#0x1F", 1, true, 0x1F, 5 },
        { "#0X1f", 1, true, 0x1F, 5 },
        { "#  \t\nab", 1, true, 0xAB, 7 },
        { "#\xC2\xA0"
          "FF",
            1, true, 0xFF, 4 }, // no-break space, one unit
        { "#abcdefg", 1, true, 0xABCDEF, 7 },
        { "#FFFFFFFF", 1, true, 0xFFFFFFFF, 9 },
        { "#100000000", 1, true, 0xFFFFFFFF, 10 }, // nine digits: saturates, all consumed
        { "#123456789ABCDEF0123", 1, true, 0xFFFFFFFF, 20 },
        { "#0x", 1, true, 0, 2 }, // the zero is a digit; the x is not a prefix without digits after it
        { "#0xg", 1, true, 0, 2 },
        { "\xC3\xA9"
          "12",
            1, true, 0x12, 3 }, // é is one unit, so position 1 is the 1
        { "\xF0\x9F\x98\x80"
          "12",
            2, true, 0x12, 4 }, // the face is two units
        { "\xF0\x9F\x98\x80"
          "12",
            1, false, untouched, 1 }, // position 1 is inside the face
        { "#", 1, false, untouched, 1 },
        { "#xyz", 1, false, untouched, 1 },
        { "#-FF", 1, false, untouched, 1 },
        { "#   ", 1, false, untouched, 1 },
        { "#FF", 3, false, untouched, 3 },
        { "#FF", 10, false, untouched, 10 }, // past the end: nothing is scanned
        { "", 1, false, untouched, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" from " + std::to_string(c.start));
        Ref<NSScanner> scanner = NSScanner::scannerWithString(NSString::stringWithUTF8String(c.text).get());
        scanner->setScanLocation(c.start);
        unsigned value = untouched;
        EXPECT_EQ(scanner->scanHexInt(&value), c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(scanner->scanLocation(), c.end);
    }
}

TEST(NSScanner, WorksByMessage)
{
    // The colour category reaches the scanner only through these selectors.
    Ref<NSScanner> scanner = msgSend<Ref<NSScanner>>(NSScanner::staticClass(), NIM_SEL("scannerWithString:"), NS("#FF8800"));
    ASSERT_TRUE(scanner);
    msgSend<void>(scanner, NIM_SEL("setScanLocation:"), NSUInteger { 1 });
    unsigned value = 0;
    EXPECT_TRUE(msgSend<bool>(scanner, NIM_SEL("scanHexInt:"), &value));
    EXPECT_EQ(value, 0xFF8800u);
    EXPECT_TRUE(msgSend<bool>(scanner, NIM_SEL("isAtEnd")));
}

TEST(NSScanner, ScansOneNumberAfterAnother)
{
    Ref<NSScanner> scanner = NSScanner::scannerWithString(NS("1a 2B  \n"));
    unsigned first = 0, second = 0, third = untouched;
    EXPECT_TRUE(scanner->scanHexInt(&first));
    EXPECT_FALSE(scanner->isAtEnd());
    EXPECT_TRUE(scanner->scanHexInt(&second));
    EXPECT_TRUE(scanner->isAtEnd()) << "only white space is left";
    EXPECT_FALSE(scanner->scanHexInt(&third));
    EXPECT_EQ(first, 0x1Au);
    EXPECT_EQ(second, 0x2Bu);
    EXPECT_EQ(third, untouched);
    EXPECT_EQ(scanner->scanLocation(), 5u) << "a failed scan does not move past the trailing white space";
}

TEST(NSScanner, KeepsItsOwnCopyOfAMutableString)
{
    Ref<NSMutableString> text = NSMutableString::stringWithString(NS("ff"));
    Ref<NSScanner> scanner = NSScanner::scannerWithString(text.get());
    text->setString(NS("zz"));
    unsigned value = 0;
    EXPECT_TRUE(scanner->scanHexInt(&value));
    EXPECT_EQ(value, 0xFFu);
}

}
