#pragma once

// Registers the extension's own classes (the record, the cell, the router and the card) with
// the run time, so that they are found by name (objc_getClass, the simulator's dump) before
// anything has used them. It runs by itself when the library is loaded; calling it again does
// nothing more.

extern "C" void nimbrel_registerUIClasses();
