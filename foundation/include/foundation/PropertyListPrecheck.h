#pragma once

// A look at a property list's bytes before the plist library reads them. Preference files and
// the loader's filters are outside input, and the library cannot be trusted with all of it:
//
// - it aborts the process when a dictionary key holds a zero character (it checks a key's
//   length against its C-string length with an assertion);
// - it parses a binary list recursively, and so do its copying and freeing of any tree, so a
//   list nested a hundred thousand levels deep overflows the stack;
// - it unfolds a binary list's shared objects into copies, so a file of a few hundred bytes
//   whose arrays refer to one another twice over unfolds into billions of nodes.
//
// Such bytes never reach the library: whoever reads them treats them as corrupt. The look is
// linear in the length of the bytes, whatever they hold.
//
//     bool readable(const std::string& bytes)
//     {
//         return ns::plist::findHazard(bytes.data(), bytes.size()) == ns::plist::Hazard::None;
//     }

#include <cstddef>

namespace ns::plist {

// The deepest nesting of arrays and dictionaries accepted: a root dictionary of scalars is one
// level. Preferences and filters need a handful; every walk of a tree that passed the check
// may recurse this deep.
constexpr std::size_t maximumNesting = 256;

enum class Hazard {
    None,
    // A dictionary key holds a zero character: in a binary list a key string (ASCII or UTF-16)
    // with a zero unit, in an XML list a character reference to zero (&#0; or &#x0;).
    KeyWithZeroCharacter,
    // Arrays and dictionaries nest deeper than maximumNesting.
    TooDeep,
    // A binary list's container holds itself, directly or further down.
    Cycle,
    // A binary list that would unfold into more nodes than it has bytes. Every reference takes
    // at least a byte, so a list only gets there by sharing containers, which no writer does.
    UnfoldsTooFar,
    // A binary list whose trailer, offset table or references point outside the bytes. The
    // library refuses such a list too; the look refuses it because it cannot see past it.
    Unfollowable,
};

// The first hazard found in the bytes (binary when they start with "bplist00", else XML).
Hazard findHazard(const char* bytes, std::size_t length);

// The hazard in a few words, for a log line: "nesting deeper than 256 levels".
const char* describe(Hazard);

}
