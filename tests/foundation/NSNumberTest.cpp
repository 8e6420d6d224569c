/*
 * Checks how a number object reads back as other types, how it describes itself and when two
 * numbers are equal. Tables of cases carry the edge values, and a scoped trace names the row that
 * failed. Narrowing depends on what the number holds: a double is cut toward zero and clamped to
 * the target's range, while an integer too wide for int keeps its low bits.
 */
#include <foundation/Foundation.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(NSNumber, BoolValueIsTrueForAnyNonZeroValue)
{
    struct Case {
        const char* what;
        Ref<NSNumber> number;
        bool expected;
    };
    // Two rows catch a truth test that first converts to int: 1LL << 40 has only zeros in its low
    // 32 bits, and 0.5 would be cut to 0. Negative zero equals zero and is false, while NaN equals
    // nothing, zero included, and is true.
    const std::vector<Case> cases = {
        { "integer 0", NSNumber::numberWithInt(0), false },
        { "integer 1 (the registered default)", NSNumber::numberWithInt(1), true },
        { "integer -1", NSNumber::numberWithInt(-1), true },
        { "integer 2", NSNumber::numberWithInteger(2), true },
        { "a value above 32 bits", NSNumber::numberWithLongLong(1LL << 40), true },
        { "double 0", NSNumber::numberWithDouble(0.0), false },
        { "double -0", NSNumber::numberWithDouble(-0.0), false },
        { "double 0.5", NSNumber::numberWithDouble(0.5), true },
        { "NaN", NSNumber::numberWithDouble(std::nan("")), true },
        { "boolean true", NSNumber::numberWithBool(true), true },
        { "boolean false", NSNumber::numberWithBool(false), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.number->boolValue(), c.expected);
        EXPECT_EQ(msgSend<bool>(c.number, NIM_SEL("boolValue")), c.expected);
    }
}

TEST(NSNumber, IntegerReadingsOfDoublesTruncateAndSaturate)
{
    struct Case {
        double value;
        int intValue;
        long long longLongValue;
    };
    // 3e9 fits in long long but is above the int limit of 2147483647, so only its int reading is
    // clamped. In C++, casting a double that is out of range or NaN to an integer is undefined, so
    // the range and NaN must be dealt with before the cast.
    const std::vector<Case> cases = {
        { 3.9, 3, 3 },
        { -3.9, -3, -3 },
        { 1e20, INT_MAX, LLONG_MAX },
        { -1e20, INT_MIN, LLONG_MIN },
        { 3e9, INT_MAX, 3000000000LL },
        { std::nan(""), 0, 0 },
        { INFINITY, INT_MAX, LLONG_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Ref<NSNumber> number = NSNumber::numberWithDouble(c.value);
        EXPECT_EQ(number->intValue(), c.intValue);
        EXPECT_EQ(number->longLongValue(), c.longLongValue);
    }
}

TEST(NSNumber, ReadsBackAsEachType)
{
    // The low 32 bits of 1LL << 40 are zero, so adding 5 leaves exactly 5 there. The sum is below
    // 2 to the power 53, so a double holds it exactly.
    Ref<NSNumber> big = NSNumber::numberWithLongLong((1LL << 40) + 5);
    EXPECT_EQ(big->longLongValue(), (1LL << 40) + 5);
    EXPECT_EQ(big->intValue(), 5) << "an integer too wide for int keeps its low 32 bits";
    EXPECT_DOUBLE_EQ(big->doubleValue(), 1099511627781.0);

    Ref<NSNumber> yes = NSNumber::numberWithBool(true);
    EXPECT_EQ(yes->intValue(), 1);
    EXPECT_DOUBLE_EQ(yes->doubleValue(), 1.0);

    // This value is above the signed range, so the signed reading stops at LLONG_MAX. Plain
    // reinterpretation of the bits would give -1.
    Ref<NSNumber> huge = NSNumber::numberWithUnsignedInteger(ULONG_MAX);
    EXPECT_EQ(huge->unsignedIntegerValue(), ULONG_MAX);
    EXPECT_EQ(huge->longLongValue(), LLONG_MAX);
}

TEST(NSNumber, Descriptions)
{
    struct Case {
        Ref<NSNumber> number;
        const char* expected;
    };
    // Doubles print in short form, so 3.0 has no fraction and 0.1 no trailing digits. Booleans
    // print as 1 and 0, not as words.
    const std::vector<Case> cases = {
        { NSNumber::numberWithInt(42), "42" },
        { NSNumber::numberWithInt(-7), "-7" },
        { NSNumber::numberWithBool(true), "1" },
        { NSNumber::numberWithBool(false), "0" },
        { NSNumber::numberWithDouble(0.1), "0.1" },
        { NSNumber::numberWithDouble(2.5), "2.5" },
        { NSNumber::numberWithDouble(3.0), "3" },
        { NSNumber::numberWithUnsignedInteger(ULONG_MAX), "18446744073709551615" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.number->description()->utf8(), c.expected);
        EXPECT_EQ(NSString::stringWithFormat(NS("%@"), c.number.get())->utf8(), c.expected);
    }
}

TEST(NSNumber, EqualityIsByValueAcrossKinds)
{
    EXPECT_TRUE(NSNumber::numberWithInt(1)->isEqual(NSNumber::numberWithDouble(1.0).get()));
    // Equal numbers must hash alike, or a hash-based container would miss an entry stored under 1
    // and looked up with 1.0.
    EXPECT_EQ(NSNumber::numberWithInt(1)->hash(), NSNumber::numberWithDouble(1.0)->hash());
    EXPECT_TRUE(NSNumber::numberWithBool(true)->isEqual(NSNumber::numberWithInt(1).get()));
    EXPECT_FALSE(NSNumber::numberWithInt(1)->isEqual(NSNumber::numberWithDouble(1.5).get()));
    EXPECT_FALSE(NSNumber::numberWithInt(1)->isEqual(NSString::stringWithUTF8String("1").get()));
    EXPECT_FALSE(NSNumber::numberWithUnsignedInteger(ULONG_MAX)->isEqual(NSNumber::numberWithInt(-1).get()))
        << "the same 64 bits, read unsigned and signed, are different numbers";
}

}
