/*
 * Reads hexadecimal numbers from a string, moving a location forward past what was read. The text
 * is converted once to UTF-16, and m_location counts those units, not bytes. Scanning works on a
 * local index and stores it only on success, so a failed scan leaves the location where it was.
 */
#include "Unicode.h"

#include <foundation/NSScanner.h>

#include <cstdint>

Class NSScanner::staticClass()
{
    static Class cls = rt::ClassBuilder<NSScanner>("NSScanner", NSObject::staticClass())
                           .classMethod<&NSScanner::scannerWithString>("scannerWithString:")
                           .method<&NSScanner::string>("string")
                           .method<&NSScanner::scanLocation>("scanLocation")
                           .method<&NSScanner::setScanLocation>("setScanLocation:")
                           .method<&NSScanner::isAtEnd>("isAtEnd")
                           .method<&NSScanner::scanHexInt>("scanHexInt:")
                           .build();
    return cls;
}

Ref<NSScanner> NSScanner::scannerWithString(NSString* string)
{
    auto scanner = make<NSScanner>();
    scanner->m_string = string ? string->copy() : NSString::string();
    scanner->m_units = ns::unicode::toUTF16(scanner->m_string->utf8());
    return scanner;
}

// Returns the index of the next significant unit without moving m_location, so isAtEnd can look
// ahead with no side effect.
std::size_t NSScanner::skipWhitespace() const
{
    std::size_t i = m_location;
    while (i < m_units.size()) {
        char16_t unit = m_units[i];
        // Every white-space character of the set lies in the basic plane.
        if (!ns::unicode::isWhitespaceOrNewline(unit))
            break;
        ++i;
    }
    return i;
}

bool NSScanner::isAtEnd() const { return m_location >= m_units.size() || skipWhitespace() >= m_units.size(); }

namespace {

int hexDigit(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

}

// A null result pointer still consumes the number. On failure neither the result nor the location
// changes.
bool NSScanner::scanHexInt(unsigned* result)
{
    if (m_location >= m_units.size())
        return false;
    std::size_t i = skipWhitespace();
    // The prefix is skipped only when a hex digit follows. "0x1F" gives 31 and ends at location 4,
    // while "0xg" gives 0 and ends at location 1, before the x.
    if (i + 2 < m_units.size() && m_units[i] == u'0' && (m_units[i + 1] == u'x' || m_units[i + 1] == u'X') && hexDigit(m_units[i + 2]) >= 0)
        i += 2;
    if (i >= m_units.size() || hexDigit(m_units[i]) < 0)
        return false;
    // Wider than the result so that overflow shows: "100000000" reaches 2^32 and is returned as
    // UINT32_MAX.
    std::uint64_t value = 0;
    for (; i < m_units.size(); ++i) {
        int digit = hexDigit(m_units[i]);
        if (digit < 0)
            break;
        // Once past 32 bits the value stays saturated; the digits are consumed all the same.
        if (value <= UINT32_MAX)
            value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    if (result)
        *result = value > UINT32_MAX ? UINT32_MAX : static_cast<unsigned>(value);
    m_location = i;
    return true;
}
