/*
 * Keeps text as UTF-8 bytes in m_text and answers the string operations from those bytes:
 * building, comparing, joining, formatting and reading numbers. A null C string or format makes
 * the factories and init methods give null, while constantString and stringWithString turn null
 * into empty text. The whole-number readings share readDecimal and differ in the bounds they pass;
 * boolValue and doubleValue do their own scan after the same skip of white space. Past the init
 * methods nothing here changes m_text, which is what lets copy and description hand out the object
 * itself.
 */
#include "StringFormat.h"
#include "Unicode.h"

#include <foundation/NSMutableString.h>
#include <foundation/NSString.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

Class NSString::staticClass()
{
    // Built on the first call and kept in a static, so later calls return the same class; passing
    // NSObject's class as an argument makes the superclass exist first. The cast on
    // stringWithString names one exact signature, so the address is unambiguous even if the name
    // is overloaded.
    static Class cls = rt::ClassBuilder<NSString>("NSString", NSObject::staticClass())
                           .classMethod<&NSString::stringWithUTF8String>("stringWithUTF8String:")
                           .classMethod<static_cast<Ref<NSString> (*)(NSString*)>(&NSString::stringWithString)>("stringWithString:")
                           .method<&NSString::initWithUTF8String>("initWithUTF8String:")
                           .method<&NSString::UTF8String>("UTF8String")
                           .method<&NSString::length>("length")
                           .method<&NSString::isEqualToString>("isEqualToString:")
                           .method<&NSString::hasPrefix>("hasPrefix:")
                           .method<&NSString::hasSuffix>("hasSuffix:")
                           .method<&NSString::stringByAppendingString>("stringByAppendingString:")
                           .method<&NSString::boolValue>("boolValue")
                           .method<&NSString::intValue>("intValue")
                           .method<&NSString::integerValue>("integerValue")
                           .method<&NSString::longLongValue>("longLongValue")
                           .method<&NSString::doubleValue>("doubleValue")
                           .method<&NSString::copy>("copy")
                           .method<&NSString::mutableCopy>("mutableCopy")
                           .method<&NSString::description>("description")
                           .method<&NSString::isEqual>("isEqual:")
                           .method<&NSString::hash>("hash")
                           .build();
    return cls;
}

Ref<NSString> NSString::stringWithUTF8String(const char* utf8)
{
    if (!utf8)
        return nullptr;
    return make<NSString>(std::string(utf8));
}

Ref<NSString> NSString::stringWithString(NSString* other) { return make<NSString>(other ? other->m_text : std::string()); }

Ref<NSString> NSString::stringWithFormat(NSString* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // A null format comes back as null from initWithFormat. The result is held in a variable so
    // that va_end runs on that path too.
    Ref<NSString> result = make<NSString>()->initWithFormat(format, arguments);
    va_end(arguments);
    return result;
}

Ref<NSString> NSString::initWithFormat(NSString* format, va_list arguments)
{
    if (!format)
        return nullptr;
    m_text = ns::formatString(format->m_text, arguments);
    return this;
}

Ref<NSString> NSString::initWithUTF8String(const char* utf8)
{
    if (!utf8)
        return nullptr;
    m_text = utf8;
    return this;
}

NSString* NSString::constantString(const char* utf8)
{
    // Constants live for the life of the process, as literals do on the platform; the table
    // holds the one reference to each.
    static auto* table = new std::unordered_map<std::string, NSString*>();
    // Null and "" share one entry.
    std::string key(utf8 ? utf8 : "");
    auto it = table->find(key);
    if (it != table->end())
        return it->second;
    // leakRef hands over the reference without dropping it, so the raw pointer in the table stays
    // valid. The string must be made before key is moved into the table on the next line.
    NSString* constant = make<NSString>(key).leakRef();
    table->emplace(std::move(key), constant);
    return constant;
}

// Counts UTF-16 units, not the bytes stored: "é" is two bytes in m_text but one unit, and an emoji
// of four bytes is two units.
NSUInteger NSString::length() const { return ns::unicode::utf16Length(m_text); }

// The pointer test merely saves a comparison. Bytes are compared without Unicode normalization, so
// a precomposed "é" differs from "e" followed by a combining accent.
bool NSString::isEqualToString(NSString* other) const { return other && (other == this || other->m_text == m_text); }

// An empty prefix answers false, although starts_with alone would answer true; hasSuffix keeps the
// same rule.
bool NSString::hasPrefix(NSString* prefix) const { return prefix && !prefix->m_text.empty() && m_text.starts_with(prefix->m_text); }

bool NSString::hasSuffix(NSString* suffix) const { return suffix && !suffix->m_text.empty() && m_text.ends_with(suffix->m_text); }

Ref<NSString> NSString::stringByAppendingString(NSString* other) const { return make<NSString>(other ? m_text + other->m_text : m_text); }

namespace {

// Skips the leading white space that the numeric readings ignore; gives the byte offset of the
// first other character.
std::size_t skipLeadingWhitespace(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // decodeUTF8 moves next past the character it reads; i follows only once that character
        // proves to be white space, so it never stops inside a multi-byte character.
        std::size_t next = i;
        if (!ns::unicode::isWhitespaceOrNewline(ns::unicode::decodeUTF8(text, next)))
            break;
        i = next;
    }
    return i;
}

// Reads an optional sign and decimal digits, saturating at the bounds given.
long long readDecimal(const std::string& text, long long minimum, long long maximum)
{
    std::size_t i = skipLeadingWhitespace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    // Stops at the first non-digit, so "-42abc" reads as -42 and text without digits as 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Negative numbers are built downwards, because the minimum has no positive counterpart in
        // the type. The test comes before the multiplication so that nothing overflows: for
        // INT_MIN and digit 8 the limit is -214748364, so that value goes on to -2147483648, while
        // digit 9 gives the limit -214748363 and saturates. A saturated value stays at the bound
        // for further digits.
        if (negative)
            value = value < (minimum + digit) / 10 ? minimum : value * 10 - digit;
        else
            value = value > (maximum - digit) / 10 ? maximum : value * 10 + digit;
    }
    return value;
}

}

bool NSString::boolValue() const
{
    std::size_t i = skipLeadingWhitespace(m_text);
    if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-'))
        ++i;
    // Leading zeros are skipped so that "007" reaches its 7 and is true, while "000" runs to the
    // end and is false.
    while (i < m_text.size() && m_text[i] == '0')
        ++i;
    if (i >= m_text.size())
        return false;
    // One character decides, and the rest is ignored: "Yes" and "12" are true, "No" and "-" are
    // false.
    char c = m_text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The bounds are those of int, so the cast loses nothing: "3000000000" gives INT_MAX.
int NSString::intValue() const { return static_cast<int>(readDecimal(m_text, INT_MIN, INT_MAX)); }

NSInteger NSString::integerValue() const { return static_cast<NSInteger>(readDecimal(m_text, LONG_MIN, LONG_MAX)); }

long long NSString::longLongValue() const { return readDecimal(m_text, LLONG_MIN, LLONG_MAX); }

double NSString::doubleValue() const
{
    std::size_t i = skipLeadingWhitespace(m_text);
    // strtod would also read hexadecimal floats, infinities and NaN, which the platform's
    // decimal reading does not: take only the decimal prefix.
    std::size_t end = i;
    if (end < m_text.size() && (m_text[end] == '+' || m_text[end] == '-'))
        ++end;
    // Marks where the digits begin, after the sign, so that the check below can tell a bare sign
    // or a lone "." from a number.
    std::size_t digitsStart = end;
    while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9')
        ++end;
    if (end < m_text.size() && m_text[end] == '.') {
        ++end;
        while (end < m_text.size() && m_text[end] >= '0' && m_text[end] <= '9')
            ++end;
    }
    // ".5" and "5." pass this test; "", "+" and "-." do not and read as 0.
    if (end == digitsStart || (end == digitsStart + 1 && m_text[digitsStart] == '.'))
        return 0;
    if (end < m_text.size() && (m_text[end] == 'e' || m_text[end] == 'E')) {
        // The exponent is scanned with a separate index, and end moves only if a digit follows.
        // "1.5e+" therefore reads as 1.5, and "3.25e2x" as 325.
        std::size_t exponent = end + 1;
        if (exponent < m_text.size() && (m_text[exponent] == '+' || m_text[exponent] == '-'))
            ++exponent;
        if (exponent < m_text.size() && m_text[exponent] >= '0' && m_text[exponent] <= '9') {
            while (exponent < m_text.size() && m_text[exponent] >= '0' && m_text[exponent] <= '9')
                ++exponent;
            end = exponent;
        }
    }
    // strtod needs a terminated string and would read past the accepted prefix, so it gets a copy
    // of that prefix alone: "0x1F" is cut to "0".
    std::string number = m_text.substr(i, end - i);
    return std::strtod(number.c_str(), nullptr);
}

// No new object is made: the caller gets another reference to this one. The const_cast is there
// because Ref holds a non-const pointer.
Ref<NSString> NSString::copy() const { return const_cast<NSString*>(this); }

Ref<NSMutableString> NSString::mutableCopy() const { return make<NSMutableString>(m_text); }

Ref<NSString> NSString::description() const { return const_cast<NSString*>(this); }

bool NSString::isEqual(Object* other) const
{
    auto* string = objectCast<NSString>(other);
    return string && string->m_text == m_text;
}

// Hashes the same bytes that isEqual compares, so equal strings have equal hashes, as dictionary
// keys require.
NSUInteger NSString::hash() const { return std::hash<std::string> {}(m_text); }
