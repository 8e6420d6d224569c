#pragma once

// NSScanner reads values from a string, moving a scan location (in UTF-16 units, as the
// platform counts) past what it reads. Before each value it skips white space and newlines.
//
//     Ref<NSScanner> scanner = NSScanner::scannerWithString(NS("#FF8800"));
//     scanner->setScanLocation(1);
//     unsigned value = 0;
//     scanner->scanHexInt(&value); // value == 0xFF8800
//
// A failed scan leaves the result and the scan location as they were. A scan location past
// the end of the string is kept as set and scans nothing.

#include <foundation/NSString.h>

#include <string>

class NSScanner : public NSObject {
public:
    static Class staticClass();

    NSScanner() = default;

    static Ref<NSScanner> scannerWithString(NSString*);

    NSString* string() const { return m_string.get(); }
    NSUInteger scanLocation() const { return m_location; }
    void setScanLocation(NSUInteger location) { m_location = location; }
    bool isAtEnd() const;

    // Reads an unsigned hexadecimal number as the platform does: white space skipped, an
    // optional 0x or 0X (taken only when a hexadecimal digit follows it), then digits in
    // either case up to the first character that is not one. A number beyond 32 bits gives
    // the largest 32-bit value, and all its digits are still consumed. Answers whether any
    // digits were read; when none were, *result is left alone.
    bool scanHexInt(unsigned* result);

private:
    // The index of the first character at or after the scan location that is not white
    // space.
    std::size_t skipWhitespace() const;

    Ref<NSString> m_string;
    std::u16string m_units;
    NSUInteger m_location { 0 };
};
