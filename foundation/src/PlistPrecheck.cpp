/*
 * Scans raw property list bytes for a zero character without building any objects. The first eight
 * bytes choose the path: binary lists are walked from the trailer through the offset table to each
 * dictionary's key strings, and everything else is searched as XML text. Reads of multi-byte
 * integers go through one bounds-checked helper, and the walk gives up with false as soon as a
 * number leads outside the data.
 */
#include "PlistPrecheck.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace foundation {

namespace {

class BinaryReader {
public:
    BinaryReader(const unsigned char* bytes, std::size_t length)
        : m_bytes(bytes)
        , m_length(length)
    {
    }

    // A big-endian unsigned integer of `size` bytes at `offset`; false when out of range.
    bool readInteger(std::size_t offset, std::size_t size, std::uint64_t& value) const
    {
        // Compares size with what is left instead of adding offset and size, which could wrap.
        // With 40 bytes, offset 38 and size 4, 4 is more than the remaining 2, so it fails. A size
        // above 8 would not fit in value.
        if (size == 0 || size > 8 || offset > m_length || size > m_length - offset)
            return false;
        value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = (value << 8) | m_bytes[offset + i];
        return true;
    }

    bool hasKeyWithZero() const
    {
        // The trailer: offset size, reference size, object count, top object, table offset.
        if (m_length < 8 + 32)
            return false;
        std::size_t trailer = m_length - 32;
        std::uint64_t offsetSize = m_bytes[trailer + 6];
        std::uint64_t refSize = m_bytes[trailer + 7];
        std::uint64_t objects = 0, table = 0;
        if (!readInteger(trailer + 8, 8, objects) || !readInteger(trailer + 24, 8, table))
            return false;
        // An object takes at least one byte, so a count above the length is false; the check also
        // bounds the loop below.
        if (offsetSize == 0 || refSize == 0 || objects == 0 || objects > m_length)
            return false;
        for (std::uint64_t i = 0; i < objects; ++i) {
            std::uint64_t offset = 0;
            if (!readInteger(table + i * offsetSize, offsetSize, offset) || offset >= m_length)
                return false;
            unsigned char marker = m_bytes[offset];
            // High nibble 0xD marks a dictionary; other objects are passed over, as they hold no
            // keys.
            if ((marker & 0xF0) != 0xD0)
                continue;
            std::uint64_t count = marker & 0x0F;
            std::size_t keys = offset + 1;
            // A low nibble of 0xF says the count follows. For the bytes DF 10 14 the count is 20
            // and the references start three bytes after the marker.
            if (count == 0x0F && !readLength(offset + 1, count, keys))
                return false;
            // A dictionary lists its key references first and its value references after them, so
            // stopping at count looks at keys alone.
            for (std::uint64_t k = 0; k < count; ++k) {
                std::uint64_t reference = 0, keyOffset = 0;
                if (!readInteger(keys + k * refSize, refSize, reference) || reference >= objects)
                    return false;
                if (!readInteger(table + reference * offsetSize, offsetSize, keyOffset) || keyOffset >= m_length)
                    return false;
                if (stringHasZero(keyOffset))
                    return true;
            }
        }
        return false;
    }

private:
    // A count written after a marker whose low nibble is 0xF: an integer object of its own.
    bool readLength(std::size_t at, std::uint64_t& count, std::size_t& after) const
    {
        if (at >= m_length || (m_bytes[at] & 0xF0) != 0x10)
            return false;
        // The low nibble is a power of two: 0x10 is followed by one byte, 0x12 by four. Sizes
        // above eight are turned down by readInteger.
        std::size_t size = std::size_t { 1 } << (m_bytes[at] & 0x0F);
        if (!readInteger(at + 1, size, count))
            return false;
        after = at + 1 + size;
        return true;
    }

    bool stringHasZero(std::size_t at) const
    {
        // Indexed unchecked: the caller must have tested that at lies within the data.
        unsigned char marker = m_bytes[at];
        unsigned kind = marker & 0xF0;
        if (kind != 0x50 && kind != 0x60)
            return false;
        std::uint64_t count = marker & 0x0F;
        std::size_t start = at + 1;
        if (count == 0x0F && !readLength(at + 1, count, start))
            return false;
        std::uint64_t unit = kind == 0x50 ? 1 : 2;
        // Testing count against the length first keeps count * unit from overflowing.
        if (count > m_length || start > m_length || count * unit > m_length - start)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            // A UTF-16 unit is zero only if both its bytes are: 00 41 is "A".
            bool zero = unit == 1 ? m_bytes[start + i] == 0 : (m_bytes[start + 2 * i] == 0 && m_bytes[start + 2 * i + 1] == 0);
            if (zero)
                return true;
        }
        return false;
    }

    const unsigned char* m_bytes;
    std::size_t m_length;
};

bool xmlHasZeroReference(std::string_view text)
{
    // Matches anywhere in the text, not just inside keys.
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        std::size_t i = at + 2;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X'))
            ++i;
        std::size_t digits = i;
        while (i < text.size() && text[i] == '0')
            ++i;
        // Needs at least one zero and then the semicolon, so "&#x00;" matches, while "&#10;" and
        // "&#01;" do not.
        if (i > digits && i < text.size() && text[i] == ';')
            return true;
    }
    return false;
}

}

bool plistHasKeyWithZeroCharacter(const char* bytes, std::size_t length)
{
    if (!bytes)
        return false;
    if (length >= 8 && std::memcmp(bytes, "bplist00", 8) == 0)
        return BinaryReader(reinterpret_cast<const unsigned char*>(bytes), length).hasKeyWithZero();
    return xmlHasZeroReference(std::string_view(bytes, length));
}

}
