// The module's load entry registers the extension's classes; test programs, which have no load
// entry, register them when they start, so that lookups by name find them as in SpringBoard.

#include <UI/Registration.h>

namespace {
[[maybe_unused]] const bool registered = (nimbrel_registerUIClasses(), true);
}
