#pragma once

// The process's one pango context, for measuring and drawing text alike, and the teardown of
// the text stack at exit.

#include "CairoHandles.h"

#include <quartz/TextMeasure.h>

#include <pango/pango.h>

namespace quartz {

// Made on first use; its font map is a private cairo font map. Unhinted metrics and unrounded
// glyph positions, so that sizes scale exactly with the font size. The context is borrowed.
PangoContext* sharedPangoContext();

// The pango description of a font: family, absolute size and numeric weight.
FontDescriptionHandle createPangoFontDescription(const FontDescription&);

}
