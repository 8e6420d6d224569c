/*
 * Stores a boolean, an integer or a double and converts between them on request. Integers and
 * booleans share m_integer; an unsigned value above LLONG_MAX keeps its bit pattern there, with
 * m_unsigned set to say that it must be read as unsigned. The accessors test the kind first and
 * that flag second. Equality and hash work across kinds, so 1, true and 1.0 are equal and hash
 * alike.
 */
#include <foundation/NSNumber.h>
#include <foundation/NSString.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

Class NSNumber::staticClass()
{
    static Class cls = rt::ClassBuilder<NSNumber>("NSNumber", NSObject::staticClass())
                           .classMethod<&NSNumber::numberWithBool>("numberWithBool:")
                           .classMethod<&NSNumber::numberWithInt>("numberWithInt:")
                           .classMethod<&NSNumber::numberWithInteger>("numberWithInteger:")
                           .classMethod<&NSNumber::numberWithLongLong>("numberWithLongLong:")
                           .classMethod<&NSNumber::numberWithUnsignedInteger>("numberWithUnsignedInteger:")
                           .classMethod<&NSNumber::numberWithDouble>("numberWithDouble:")
                           .method<&NSNumber::boolValue>("boolValue")
                           .method<&NSNumber::intValue>("intValue")
                           .method<&NSNumber::integerValue>("integerValue")
                           .method<&NSNumber::longLongValue>("longLongValue")
                           .method<&NSNumber::unsignedIntegerValue>("unsignedIntegerValue")
                           .method<&NSNumber::doubleValue>("doubleValue")
                           .method<&NSNumber::stringValue>("stringValue")
                           .method<&NSNumber::isEqualToNumber>("isEqualToNumber:")
                           .method<&NSNumber::description>("description")
                           .method<&NSNumber::isEqual>("isEqual:")
                           .method<&NSNumber::hash>("hash")
                           .build();
    return cls;
}

Ref<NSNumber> NSNumber::numberWithBool(bool value)
{
    auto number = make<NSNumber>();
    number->m_kind = Kind::Boolean;
    number->m_integer = value ? 1 : 0;
    return number;
}

Ref<NSNumber> NSNumber::numberWithInt(int value) { return numberWithLongLong(value); }

Ref<NSNumber> NSNumber::numberWithInteger(NSInteger value) { return numberWithLongLong(value); }

Ref<NSNumber> NSNumber::numberWithLongLong(long long value)
{
    auto number = make<NSNumber>();
    number->m_integer = value;
    return number;
}

Ref<NSNumber> NSNumber::numberWithUnsignedInteger(NSUInteger value)
{
    auto number = make<NSNumber>();
    number->m_integer = static_cast<std::int64_t>(value);
    // For 2^63 the cast above stores the lowest 64-bit integer, and this flag tells it apart from
    // the real negative number.
    number->m_unsigned = value > static_cast<NSUInteger>(LLONG_MAX);
    return number;
}

Ref<NSNumber> NSNumber::numberWithDouble(double value)
{
    auto number = make<NSNumber>();
    number->m_kind = Kind::Double;
    number->m_double = value;
    return number;
}

namespace {

// Converts a double to an integer type the way a saturating cast would: truncation towards
// zero, the type's bounds beyond them, 0 for NaN. A plain cast out of range is undefined.
template<typename T> T saturate(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::lowest());
    // The largest value as a double may round up past the type; compare against 2^bits.
    constexpr double beyond
        = std::numeric_limits<T>::is_signed ? -lowest : 2.0 * (static_cast<double>(std::numeric_limits<T>::max() / 2) + 1);
    if (value <= lowest)
        return std::numeric_limits<T>::lowest();
    if (value >= beyond)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

}

bool NSNumber::boolValue() const
{
    if (m_kind == Kind::Double)
        return m_double != 0;
    return m_integer != 0;
}

// Values outside the range stop at the nearest bound: 1e30 gives LLONG_MAX, and so does an
// unsigned value too large for the type.
long long NSNumber::longLongValue() const
{
    if (m_kind == Kind::Double)
        return saturate<long long>(m_double);
    if (m_unsigned)
        return LLONG_MAX;
    return m_integer;
}

// Doubles saturate but signed integers wrap: 4294967298.0 gives INT_MAX, while the integer
// 4294967298 gives 2.
int NSNumber::intValue() const
{
    if (m_kind == Kind::Double)
        return saturate<int>(m_double);
    if (m_unsigned)
        return INT_MAX;
    // As the platform does for a number that does not fit: the low 32 bits.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_integer)));
}

NSInteger NSNumber::integerValue() const { return static_cast<NSInteger>(longLongValue()); }

NSUInteger NSNumber::unsignedIntegerValue() const
{
    // Negative doubles go through long long so that they wrap as negative integers do: -1.0 gives
    // the largest NSUInteger, the same as -1. Saturating straight to the unsigned type would give
    // 0.
    if (m_kind == Kind::Double)
        return m_double < 0 ? static_cast<NSUInteger>(saturate<long long>(m_double)) : saturate<NSUInteger>(m_double);
    return static_cast<NSUInteger>(m_integer);
}

double NSNumber::doubleValue() const
{
    if (m_kind == Kind::Double)
        return m_double;
    if (m_unsigned)
        return static_cast<double>(static_cast<std::uint64_t>(m_integer));
    return static_cast<double>(m_integer);
}

Ref<NSString> NSNumber::stringValue() const { return description(); }

bool NSNumber::isEqualToNumber(NSNumber* other) const
{
    if (!other)
        return false;
    bool thisIsDouble = m_kind == Kind::Double;
    bool otherIsDouble = other->m_kind == Kind::Double;
    // Comparing the flag as well keeps the largest 64-bit unsigned value apart from -1, since both
    // have the same bits in m_integer.
    if (!thisIsDouble && !otherIsDouble)
        return m_integer == other->m_integer && m_unsigned == other->m_unsigned;
    // With a double on either side both are compared as doubles, so an integer beyond 2^53 is
    // rounded first. A NaN equals nothing here, itself included.
    return doubleValue() == other->doubleValue();
}

Ref<NSString> NSNumber::description() const
{
    if (m_kind == Kind::Double) {
        if (std::isnan(m_double))
            return make<NSString>("nan");
        if (std::isinf(m_double))
            return make<NSString>(m_double > 0 ? "inf" : "-inf");
        char text[64];
        // Writes the shortest text that reads back as the same double: 0.1 gives "0.1" and 1.0
        // gives "1". No terminating zero is written, so the length comes from result.ptr.
        auto result = std::to_chars(text, text + sizeof text, m_double);
        return make<NSString>(std::string(text, result.ptr));
    }
    if (m_unsigned)
        return make<NSString>(std::to_string(static_cast<std::uint64_t>(m_integer)));
    return make<NSString>(std::to_string(m_integer));
}

bool NSNumber::isEqual(Object* other) const { return isEqualToNumber(objectCast<NSNumber>(other)); }

NSUInteger NSNumber::hash() const
{
    // Equal numbers must hash alike across kinds: 1 and 1.0 are equal.
    double value = doubleValue();
    // Whole values hash to themselves, and 0.0 and -0.0 both give 0. The limit keeps the cast to
    // long long in range and sends infinities to std::hash, as NaN is by failing the first test.
    // Larger integers are hashed after rounding to double, which matches how they compare with
    // doubles.
    if (value == std::trunc(value) && std::abs(value) < 9.0e15)
        return static_cast<NSUInteger>(static_cast<long long>(value));
    return std::hash<double> {}(value);
}
