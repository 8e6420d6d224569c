#pragma once

// A look at a property list's bytes before the plist library reads them. The library aborts
// the process when a dictionary key holds a zero character (it checks a key's length against
// its C-string length with an assertion), and a preferences file is outside input, so such a
// file must never reach it: it reads as corrupt instead.

#include <cstddef>

namespace foundation {

// Whether the bytes are a property list with a dictionary key that holds a zero character:
// in a binary list, a key string (ASCII or UTF-16) with a zero unit; in an XML list, a
// character reference to zero (&#0; or &#x0;). Bytes the walk cannot follow are left to the
// library, which refuses them without harm.
bool plistHasKeyWithZeroCharacter(const char* bytes, std::size_t length);

}
