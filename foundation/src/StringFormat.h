#pragma once

// String formatting as the platform does it: every printf conversion (flags, width and
// precision, * for either, the length modifiers hh h l ll q z j t L) plus %@, which inserts an
// object's description ("(null)" for null). %C and %lc insert one Unicode character as UTF-8.
// %n writes nothing: it consumes its pointer and is otherwise ignored, so a format never
// writes into the caller's memory. A conversion this formatter does not know is copied as it
// stands and consumes no argument.

#include <cstdarg>
#include <string>
#include <string_view>

namespace ns {

// Reads arguments from its own copy of `arguments`; the caller's list is left as it was.
std::string formatString(std::string_view format, va_list arguments);

}
