#pragma once

// Property lists made to hurt a reader, written byte by byte so that no writer's idea of a
// sensible list gets in the way. Each is a dictionary at its root (so that it passes for a
// preference suite until its hazard is seen), built the way an attacker would build it:
//
//     writeFile(suite, hostile::xmlNesting(100000));
//
// Header only: the foundation tests, the reliability tests and the benchmarks all use it.

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

inline std::string xmlNesting(std::size_t levels)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict><key>deep</key>";
    text.reserve(text.size() + levels * 15 + 32);
    for (std::size_t i = 0; i < levels; ++i)
        text += "<array>";
    for (std::size_t i = 0; i < levels; ++i)
        text += "</array>";
    return text + "</dict>\n</plist>\n";
}

// The objects of a binary list, and the list they make with its offset table and trailer.
class BinaryList {
public:
    BinaryList(std::size_t referenceSize, std::size_t offsetSize)
        : m_referenceSize(referenceSize)
        , m_offsetSize(offsetSize)
    {
        m_bytes = "bplist00";
    }

    // Appends an object's bytes and gives its offset.
    std::uint64_t object(const std::string& bytes)
    {
        std::uint64_t at = m_bytes.size();
        m_bytes += bytes;
        return at;
    }
    void point(std::uint64_t offset) { m_offsets.push_back(offset); }

    // A container's marker (0xA0 array, 0xD0 dictionary) with its count, then the references.
    std::string container(unsigned char kind, std::size_t count, const std::vector<std::uint64_t>& references) const
    {
        std::string bytes;
        if (count < 15) {
            bytes += static_cast<char>(kind | count);
        } else {
            bytes += static_cast<char>(kind | 0x0F);
            bytes += static_cast<char>(0x12);
            bytes += integer(count, 4);
        }
        for (std::uint64_t reference : references)
            bytes += integer(reference, m_referenceSize);
        return bytes;
    }

    static std::string asciiString(const std::string& text)
    {
        std::string bytes;
        if (text.size() < 15) {
            bytes += static_cast<char>(0x50 | text.size());
        } else {
            bytes += static_cast<char>(0x5F);
            bytes += static_cast<char>(0x12);
            bytes += integer(text.size(), 4);
        }
        return bytes + text;
    }

    std::string finish(std::uint64_t top) const
    {
        std::string bytes = m_bytes;
        std::uint64_t table = bytes.size();
        for (std::uint64_t offset : m_offsets)
            bytes += integer(offset, m_offsetSize);
        bytes += std::string(6, '\0');
        bytes += static_cast<char>(m_offsetSize);
        bytes += static_cast<char>(m_referenceSize);
        bytes += integer(m_offsets.size(), 8);
        bytes += integer(top, 8);
        bytes += integer(table, 8);
        return bytes;
    }

    static std::string integer(std::uint64_t value, std::size_t size)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[size - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    }

private:
    std::size_t m_referenceSize;
    std::size_t m_offsetSize;
    std::string m_bytes;
    std::vector<std::uint64_t> m_offsets;
};

// A dictionary holding arrays of one element each, `levels` deep: object 0 the dictionary,
// object 1 its key, objects 2 and on the arrays, each holding the next.
inline std::string binaryNesting(std::size_t levels)
{
    BinaryList list(4, 4);
    list.point(list.object(list.container(0xD0, 1, { 1, 2 })));
    list.point(list.object(BinaryList::asciiString("deep")));
    for (std::size_t i = 0; i < levels; ++i) {
        bool last = i + 1 == levels;
        list.point(list.object(last ? list.container(0xA0, 0, {}) : list.container(0xA0, 1, { 3 + i })));
    }
    return list.finish(0);
}

// A valid suite of `keys` keys whose offset table points `keys` more times at its root
// dictionary: the extra entries are never reached from the top, but a look that walks the
// whole table meets the dictionary `keys` times over.
inline std::string repeatedOffsets(std::size_t keys)
{
    BinaryList list(3, 3);
    // Object 0 the dictionary, 1 to keys its keys, keys + 1 the one value they share.
    std::vector<std::uint64_t> references;
    for (std::size_t i = 0; i < keys; ++i)
        references.push_back(1 + i);
    for (std::size_t i = 0; i < keys; ++i)
        references.push_back(1 + keys);
    std::uint64_t dictionary = list.object(list.container(0xD0, keys, references));
    list.point(dictionary);
    // Keys of three characters keep the list of 64,000 keys under the size a filter may have.
    const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (std::size_t i = 0; i < keys; ++i) {
        std::string key { digits[i / (62 * 62) % 62], digits[i / 62 % 62], digits[i % 62] };
        list.point(list.object(BinaryList::asciiString(key)));
    }
    list.point(list.object(std::string(1, '\x09')));
    for (std::size_t i = 0; i < keys; ++i)
        list.point(dictionary);
    return list.finish(0);
}

// Arrays that each hold the next one twice, `levels` deep: a few hundred bytes that a reader
// unfolding shared objects into copies turns into 2^levels nodes.
inline std::string sharedContainers(std::size_t levels)
{
    BinaryList list(1, 2);
    list.point(list.object(list.container(0xD0, 1, { 1, 2 })));
    list.point(list.object(BinaryList::asciiString("wide")));
    for (std::size_t i = 0; i < levels; ++i) {
        bool last = i + 1 == levels;
        list.point(list.object(last ? std::string(1, '\x09') : list.container(0xA0, 2, { 3 + i, 3 + i })));
    }
    return list.finish(0);
}

}
