#pragma once

// The process's one pango context, for measuring and drawing text alike, and the teardown of
// the text stack at exit.

#include "CairoHandles.h"

#include <quartz/CATextLayer.h>
#include <quartz/TextMeasure.h>

#include <pango/pango.h>

#include <string>
#include <string_view>

namespace quartz {

// Made on first use; its font map is a private cairo font map. Unhinted metrics and unrounded
// glyph positions, so that sizes scale exactly with the font size. The context is borrowed.
PangoContext* sharedPangoContext();

// The pango description of a font: family, absolute size and numeric weight.
FontDescriptionHandle createPangoFontDescription(const FontDescription&);

// The line of text as it is drawn in a width: whole where it fits (within a rounding margin),
// else cut by the truncation mode with an ellipsis; `size` is its logical size. Measuring
// (no truncation) and drawing both set text through this, so they agree on every line.
GObjectHandle<PangoLayout> layOutTextLine(
    std::string_view utf8, const FontDescription&, CATextLayerTruncationMode, double width, CGSize& size);

// The characters a laid-out line shows, with "…" where its ellipsis stands.
std::string textOfLine(PangoLayout*);

}
