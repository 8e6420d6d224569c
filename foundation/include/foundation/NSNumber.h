#pragma once

// NSNumber holds one integer, floating-point value or boolean, and reads it back as any of
// them. boolValue is true for any non-zero value; integer readings of a floating-point value
// truncate towards zero and saturate at the bounds of the type (NaN reads 0).
//
//     Ref<NSNumber> one = NSNumber::numberWithInt(1);
//     one->boolValue(); // true

#include <foundation/NSObject.h>

#include <cstdint>

class NSNumber : public NSObject {
public:
    static Class staticClass();

    enum class Kind {
        Integer,
        Double,
        Boolean,
    };

    NSNumber() = default;

    static Ref<NSNumber> numberWithBool(bool);
    static Ref<NSNumber> numberWithInt(int);
    static Ref<NSNumber> numberWithInteger(NSInteger);
    static Ref<NSNumber> numberWithLongLong(long long);
    static Ref<NSNumber> numberWithUnsignedInteger(NSUInteger);
    static Ref<NSNumber> numberWithDouble(double);

    Kind kind() const { return m_kind; }

    bool boolValue() const;
    int intValue() const;
    NSInteger integerValue() const;
    long long longLongValue() const;
    NSUInteger unsignedIntegerValue() const;
    double doubleValue() const;
    Ref<NSString> stringValue() const;

    bool isEqualToNumber(NSNumber*) const;

    // Booleans read 1 or 0, integers in decimal, doubles in the shortest form that reads back
    // as the same value.
    Ref<NSString> description() const override;
    bool isEqual(Object* other) const override;
    NSUInteger hash() const override;

private:
    Kind m_kind { Kind::Integer };
    // Integers and booleans; unsigned values above the signed range keep their bits here and
    // are told apart by m_unsigned.
    std::int64_t m_integer { 0 };
    bool m_unsigned { false };
    double m_double { 0 };
};
