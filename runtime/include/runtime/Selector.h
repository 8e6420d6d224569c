#pragma once

// Selectors are interned: two selectors with the same name are the same pointer, so they
// compare and hash as pointers.

#include <runtime/Forward.h>

extern "C" {
SEL sel_registerName(const char* name);
const char* sel_getName(SEL);
}

// The selector for a literal name, looked up once per call site.
#define NIM_SEL(name)                                                                                                                      \
    ([]() -> SEL {                                                                                                                         \
        static const SEL cached = sel_registerName(name);                                                                                  \
        return cached;                                                                                                                     \
    }())
