#include <foundation/PropertyListPrecheck.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace ns::plist {

static_assert(maximumNesting == 256, "describe() names the limit");

namespace {

    // The walk of a binary list's objects from its top object, in the order the library
    // parses them, without recursion: each object reached is looked at once, however many
    // references lead to it, and the walk follows no more references than the list has
    // bytes, so it is linear in the length whatever the bytes say.
    class BinaryWalk {
    public:
        BinaryWalk(const unsigned char* bytes, std::size_t length)
            : m_bytes(bytes)
            , m_length(length)
        {
        }

        Hazard run()
        {
            // The trailer: offset size, reference size, object count, top object, table offset.
            if (m_length < 8 + 32)
                return Hazard::Unfollowable;
            std::size_t trailer = m_length - 32;
            m_offsetSize = m_bytes[trailer + 6];
            m_referenceSize = m_bytes[trailer + 7];
            std::uint64_t top = 0;
            if (!readInteger(trailer + 8, 8, m_objects) || !readInteger(trailer + 16, 8, top) || !readInteger(trailer + 24, 8, m_table))
                return Hazard::Unfollowable;
            if (m_offsetSize == 0 || m_offsetSize > 8 || m_referenceSize == 0 || m_referenceSize > 8 || m_objects == 0 || top >= m_objects
                || m_table > trailer || m_objects > (trailer - m_table) / m_offsetSize)
                return Hazard::Unfollowable;
            m_references = m_length;
            m_seen.assign(static_cast<std::size_t>(m_objects), Seen {});

            std::vector<Frame> path;
            if (Hazard hazard = visit(top, path); hazard != Hazard::None)
                return hazard;
            while (!path.empty()) {
                Frame& frame = path.back();
                if (frame.next == frame.children) {
                    Seen& object = m_seen[static_cast<std::size_t>(frame.index)];
                    object.state = State::Done;
                    object.depth = static_cast<std::uint16_t>(frame.deepest + 1);
                    object.nodes = frame.nodes;
                    std::uint64_t index = frame.index;
                    path.pop_back();
                    if (!path.empty()) {
                        if (Hazard hazard = fold(path, index, false); hazard != Hazard::None)
                            return hazard;
                    }
                    continue;
                }
                std::uint64_t child = 0;
                bool isKey = frame.next < frame.keys;
                if (!readInteger(frame.references + static_cast<std::size_t>(frame.next) * m_referenceSize, m_referenceSize, child)
                    || child >= m_objects)
                    return Hazard::Unfollowable;
                ++frame.next;
                switch (m_seen[static_cast<std::size_t>(child)].state) {
                case State::Open:
                    return Hazard::Cycle;
                case State::Done:
                    if (Hazard hazard = fold(path, child, isKey); hazard != Hazard::None)
                        return hazard;
                    break;
                case State::Unseen: {
                    std::size_t before = path.size();
                    if (Hazard hazard = visit(child, path); hazard != Hazard::None)
                        return hazard;
                    // A leaf is done at once; a container is folded in when it closes.
                    if (path.size() == before) {
                        if (Hazard hazard = fold(path, child, isKey); hazard != Hazard::None)
                            return hazard;
                    }
                    break;
                }
                }
            }
            return Hazard::None;
        }

    private:
        enum class State : unsigned char {
            Unseen,
            Open,
            Done,
        };
        struct Seen {
            State state { State::Unseen };
            // Of a leaf: a string with a zero unit, which must not be a key.
            bool stringWithZero { false };
            // Levels of containers from here down: 0 for a leaf.
            std::uint16_t depth { 0 };
            // The nodes the library makes of it, unfolded.
            std::uint64_t nodes { 1 };
        };
        // A container on the path from the top, and how far its references have been followed.
        struct Frame {
            std::uint64_t index;
            std::size_t references;
            std::uint64_t children;
            // The first `keys` references of a dictionary are its keys.
            std::uint64_t keys;
            std::uint64_t next { 0 };
            std::uint16_t deepest { 0 };
            std::uint64_t nodes { 1 };
        };

        // A big-endian unsigned integer of `size` bytes at `offset`; false when out of range.
        bool readInteger(std::size_t offset, std::size_t size, std::uint64_t& value) const
        {
            if (size == 0 || size > 8 || offset > m_length || size > m_length - offset)
                return false;
            value = 0;
            for (std::size_t i = 0; i < size; ++i)
                value = (value << 8) | m_bytes[offset + i];
            return true;
        }

        // The count of an object whose marker is at `at`, and where what it counts begins. A
        // low nibble of 0xF means the count follows as an integer object of its own.
        bool readCount(std::size_t at, std::uint64_t& count, std::size_t& after) const
        {
            count = m_bytes[at] & 0x0F;
            after = at + 1;
            if (count != 0x0F)
                return true;
            if (after >= m_length || (m_bytes[after] & 0xF0) != 0x10)
                return false;
            std::size_t size = std::size_t { 1 } << (m_bytes[after] & 0x0F);
            if (!readInteger(after + 1, size, count))
                return false;
            after += 1 + size;
            return true;
        }

        bool stringHasZero(std::size_t at) const
        {
            unsigned kind = m_bytes[at] & 0xF0;
            if (kind != 0x50 && kind != 0x60)
                return false;
            std::uint64_t count = 0;
            std::size_t start = 0;
            if (!readCount(at, count, start))
                return false;
            std::uint64_t unit = kind == 0x50 ? 1 : 2;
            if (count > m_length || start > m_length || count * unit > m_length - start)
                return false;
            for (std::uint64_t i = 0; i < count; ++i) {
                bool zero = unit == 1 ? m_bytes[start + i] == 0 : (m_bytes[start + 2 * i] == 0 && m_bytes[start + 2 * i + 1] == 0);
                if (zero)
                    return true;
            }
            return false;
        }

        // Looks at an object for the first time: a leaf is done at once, a container goes on
        // the path.
        Hazard visit(std::uint64_t index, std::vector<Frame>& path)
        {
            std::uint64_t offset = 0;
            if (!readInteger(static_cast<std::size_t>(m_table + index * m_offsetSize), m_offsetSize, offset) || offset >= m_length)
                return Hazard::Unfollowable;
            std::size_t at = static_cast<std::size_t>(offset);
            Seen& object = m_seen[static_cast<std::size_t>(index)];
            unsigned kind = m_bytes[at] & 0xF0;
            // Arrays, sets and dictionaries hold references; nothing else does.
            if (kind != 0xA0 && kind != 0xC0 && kind != 0xD0) {
                object.state = State::Done;
                object.stringWithZero = stringHasZero(at);
                return Hazard::None;
            }
            if (path.size() >= maximumNesting)
                return Hazard::TooDeep;
            std::uint64_t count = 0;
            std::size_t references = 0;
            if (!readCount(at, count, references) || references > m_length)
                return Hazard::Unfollowable;
            std::uint64_t perEntry = kind == 0xD0 ? 2 : 1;
            if (count > (m_length - references) / m_referenceSize / perEntry)
                return Hazard::Unfollowable;
            std::uint64_t children = count * perEntry;
            if (children > m_references)
                return Hazard::UnfoldsTooFar;
            m_references -= children;
            object.state = State::Open;
            path.push_back({ .index = index, .references = references, .children = children, .keys = kind == 0xD0 ? count : 0 });
            return Hazard::None;
        }

        // Adds a finished child to the container at the end of the path.
        Hazard fold(std::vector<Frame>& path, std::uint64_t child, bool isKey)
        {
            const Seen& object = m_seen[static_cast<std::size_t>(child)];
            Frame& parent = path.back();
            if (isKey && object.stringWithZero)
                return Hazard::KeyWithZeroCharacter;
            // The parent stands at level path.size(); the child's containers go further down.
            if (path.size() + object.depth > maximumNesting)
                return Hazard::TooDeep;
            parent.deepest = std::max(parent.deepest, object.depth);
            // Both are at most the length here, so the sum cannot overflow.
            parent.nodes += object.nodes;
            if (parent.nodes > m_length)
                return Hazard::UnfoldsTooFar;
            return Hazard::None;
        }

        const unsigned char* m_bytes;
        std::size_t m_length;
        std::size_t m_offsetSize { 0 };
        std::size_t m_referenceSize { 0 };
        std::uint64_t m_objects { 0 };
        std::uint64_t m_table { 0 };
        // How many more references the walk may follow.
        std::uint64_t m_references { 0 };
        std::vector<Seen> m_seen;
    };

    bool xmlHasZeroReference(std::string_view text)
    {
        for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
            std::size_t i = at + 2;
            if (i < text.size() && (text[i] == 'x' || text[i] == 'X'))
                ++i;
            std::size_t digits = i;
            while (i < text.size() && text[i] == '0')
                ++i;
            if (i > digits && i < text.size() && text[i] == ';')
                return true;
        }
        return false;
    }

    bool isNameCharacter(char c)
    {
        unsigned char u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':';
    }

    // Whether the tag whose name starts at `at` is an array or a dictionary.
    bool namesContainer(std::string_view text, std::size_t at)
    {
        for (std::string_view name : { std::string_view("array"), std::string_view("dict") }) {
            if (text.substr(at, name.size()) == name && (at + name.size() == text.size() || !isNameCharacter(text[at + name.size()])))
                return true;
        }
        return false;
    }

    // The deepest nesting of <array> and <dict> elements, counted as the tags open and close;
    // comments, character data, processing instructions and declarations are passed over.
    // Whatever the library makes of a malformed file, it nests no deeper than its tags do.
    bool xmlNestsTooDeep(std::string_view text)
    {
        struct Skip {
            std::string_view open;
            std::string_view close;
        };
        static constexpr Skip skips[] = { { "<!--", "-->" }, { "<![CDATA[", "]]>" }, { "<?", "?>" }, { "<!", ">" } };
        std::size_t depth = 0;
        std::size_t at = text.find('<');
        while (at != std::string_view::npos) {
            const Skip* skip
                = std::find_if(std::begin(skips), std::end(skips), [&](const Skip& s) { return text.substr(at, s.open.size()) == s.open; });
            if (skip != std::end(skips)) {
                std::size_t end = text.find(skip->close, at + skip->open.size());
                if (end == std::string_view::npos)
                    return false;
                at = text.find('<', end + skip->close.size());
                continue;
            }
            std::size_t end = text.find('>', at + 1);
            if (end == std::string_view::npos)
                return false;
            bool closing = at + 1 < text.size() && text[at + 1] == '/';
            if (namesContainer(text, at + 1 + (closing ? 1 : 0))) {
                std::size_t last = end;
                while (last > at + 1 && std::isspace(static_cast<unsigned char>(text[last - 1])))
                    --last;
                bool empty = text[last - 1] == '/';
                if (closing)
                    depth -= depth > 0 ? 1 : 0;
                else if (!empty && ++depth > maximumNesting)
                    return true;
            }
            at = text.find('<', end + 1);
        }
        return false;
    }

}

Hazard findHazard(const char* bytes, std::size_t length)
{
    if (!bytes)
        return Hazard::None;
    if (length >= 8 && std::memcmp(bytes, "bplist00", 8) == 0)
        return BinaryWalk(reinterpret_cast<const unsigned char*>(bytes), length).run();
    std::string_view text(bytes, length);
    if (xmlHasZeroReference(text))
        return Hazard::KeyWithZeroCharacter;
    if (xmlNestsTooDeep(text))
        return Hazard::TooDeep;
    return Hazard::None;
}

const char* describe(Hazard hazard)
{
    switch (hazard) {
    case Hazard::None:
        return "nothing wrong";
    case Hazard::KeyWithZeroCharacter:
        return "a key with a zero character";
    case Hazard::TooDeep:
        return "nesting deeper than 256 levels";
    case Hazard::Cycle:
        return "a container that holds itself";
    case Hazard::UnfoldsTooFar:
        return "shared containers that unfold beyond the file's size";
    case Hazard::Unfollowable:
        return "references outside the file";
    }
    return "an unknown hazard";
}

}
