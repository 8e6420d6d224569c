#pragma once

// Registers the extension's own classes (the record, the cell, the router and the card) with
// the run time, so that they are found by name (objc_getClass, the simulator's dump) before
// anything has used them. The module's load entry calls it first, as the platform's runtime
// registers an image's classes when it loads; calling it again does nothing more.

extern "C" void nimbrel_registerUIClasses();
