#pragma once

// How the renderer draws the system symbols (see quartz/Render/SystemSymbols.h).

#include <quartz/CGColor.h>
#include <quartz/Geometry.h>

#include <cairo.h>

#include <string_view>

namespace quartz::render {

bool hasSystemSymbolPath(std::string_view name);

// Draws the glyph's coverage in the unit square of the current coordinates with the current
// source, erasing where the glyph erases; for making masks. False for an unknown name.
bool drawSystemSymbolCoverage(cairo_t*, std::string_view name);

// Draws the symbol filling the square, in the colour with its alpha multiplied by `alpha`.
// Nothing for a name that is not a system symbol.
void drawSystemSymbol(cairo_t*, std::string_view name, CGRect square, const CGColorComponents& color, double alpha);

}
