/*
 * Converts between UTF-8 bytes, code points and UTF-16 units, and tests whether bytes are
 * well-formed UTF-8. decodeUTF8 is the core: toUTF16 and utf16Length loop on it, and since each
 * call moves the index at least one byte, those loops end on malformed input too. isValidUTF8
 * walks the bytes by itself, because it must reject what the decoder would replace. Nothing here
 * keeps state between calls.
 */
#include "Unicode.h"

#include <foundation/NSString.h>

#include <cstdint>

namespace ns::unicode {

// The index must be below text.size() on entry: the lead byte is read before any bounds check.
char32_t decodeUTF8(std::string_view text, std::size_t& index)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    std::size_t extra;
    char32_t value;
    char32_t minimum;
    // C0 and C1 could only begin overlong forms, so they fall through to the replacement branch
    // with the stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++index;
        return replacementCharacter;
    }
    // index + extra is the position of the last byte needed, so equality already means cut short:
    // E2 82 alone gives 0 + 2 >= 2.
    if (index + extra >= text.size()) {
        ++index;
        return replacementCharacter;
    }
    for (std::size_t i = 1; i <= extra; ++i) {
        unsigned char next = byte(index + i);
        if ((next & 0xC0) != 0x80) {
            // Skipping only the lead lets the offending byte be decoded afresh: E2 41 42 yields
            // U+FFFD, then A and B.
            ++index;
            return replacementCharacter;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Catches what the lead byte alone can't show: E0 80 80 gives 0, below 0x800, and ED A0 80
    // gives the surrogate 0xD800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++index;
        return replacementCharacter;
    }
    index += extra + 1;
    return value;
}

void appendUTF8(std::string& out, char32_t c)
{
    // Substituting first keeps the output well-formed whatever the caller passes.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = replacementCharacter;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string toUTF16(std::string_view utf8)
{
    std::u16string out;
    // The byte count is an upper bound: a unit never comes from less than one byte, and a
    // surrogate pair comes from four.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c = decodeUTF8(utf8, i);
        if (c >= 0x10000) {
            // U+1F600 becomes 0xF600, whose top bits give D83D and low ten bits DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Must count as toUTF16 emits, malformed bytes included, for the two to agree.
std::size_t utf16Length(std::string_view utf8)
{
    std::size_t length = 0;
    for (std::size_t i = 0; i < utf8.size();)
        length += decodeUTF8(utf8, i) >= 0x10000 ? 2 : 1;
    return length;
}

bool isWhitespaceOrNewline(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

}

bool ns::isValidUTF8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xe ? 3 : (byte >> 3) == 0x1e ? 4 : 0;
        if (!length || i + length > text.size())
            return false;
        // The shift strips the length marker: 0x7f >> 3 leaves 0x0f for a three-byte lead.
        std::uint32_t code = length == 1 ? byte : byte & (0x7f >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // Indexed by length; C0 80 passes the length test but is refused here, as 0 is below 0x80.
        static const std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}
