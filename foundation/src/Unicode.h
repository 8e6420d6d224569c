#pragma once

// The few Unicode operations Foundation needs: decoding UTF-8 into code points or UTF-16
// units, encoding code points, and the platform's white-space-and-newline set.

#include <cstddef>
#include <string>
#include <string_view>

namespace ns::unicode {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes the code point that starts at `index` and moves `index` past it. A byte that does
// not start a well-formed sequence (stray continuation, overlong form, surrogate, beyond
// U+10FFFF, cut short) decodes as U+FFFD and is skipped alone.
char32_t decodeUTF8(std::string_view, std::size_t& index);

void appendUTF8(std::string&, char32_t);

std::u16string toUTF16(std::string_view utf8);
std::size_t utf16Length(std::string_view utf8);

// White space and line separators: U+0009 to U+000D, U+0085 and the Unicode separators
// (space, no-break space, the typographic spaces, line and paragraph separators).
bool isWhitespaceOrNewline(char32_t);

}
