#pragma once

#include <runtime/Forward.h>

namespace substrate {

// An implementation that, whatever its signature, calls the implementation that the
// superclass of `cls` has for `sel` at the moment of the call. Trampolines are never freed:
// hooks stay installed for the life of the process.
IMP makeSuperTrampoline(Class cls, SEL sel);

}
