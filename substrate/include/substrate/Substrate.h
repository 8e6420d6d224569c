#pragma once

// The substrate's method hooking, as extensions call it.
//
// MSHookMessageEx(cls, sel, replacement, &slot): from now on the selector on instances of the
// class (and of subclasses that do not override it) runs the replacement, and the slot holds
// the implementation that was in place before. When the class only inherits the method, the
// hook adds an override to the class, and the slot's implementation calls the superclass's
// implementation as it stands at the time of each call, so a hook later put on the superclass
// is still reached. A null class or selector, or a selector that nothing in the class's chain
// answers, installs nothing and leaves the slot as it was.

#include <runtime/Forward.h>

extern "C" void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result);
