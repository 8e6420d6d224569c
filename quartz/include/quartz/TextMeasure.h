#pragma once

// How much room a line of text takes, for labels' natural sizes. Text is laid out with pango
// in Inter (the stand-in for the system font), with fontconfig's fallback to the installed faces
// that cover other scripts and emoji, at absolute sizes: a 14-point font is 14 units
// of the layer plane tall, whatever the screen's resolution. Glyph positions are not rounded
// or hinted, so sizes scale exactly with the font size.
//
//     quartz::FontDescription font { .pointSize = 14, .weight = quartz::FontWeight::Semibold };
//     CGSize size = quartz::measureText("com.apple.mobilemail", font);
//
// One pango context serves the whole process; it and the font caches under it are released at
// exit, so that leak checkers see nothing left behind. The sizes of the texts measured lately
// are kept by text and font: measuring one of them again gives the same size without laying
// the text out again.

#include <quartz/Geometry.h>

#include <string>
#include <string_view>
#include <vector>

namespace quartz {

// The view toolkit's font weights, from -1 (lightest) to 1 (heaviest).
namespace FontWeight {
    inline constexpr double UltraLight = -0.8;
    inline constexpr double Thin = -0.6;
    inline constexpr double Light = -0.4;
    inline constexpr double Regular = 0;
    inline constexpr double Medium = 0.23;
    inline constexpr double Semibold = 0.3;
    inline constexpr double Bold = 0.4;
    inline constexpr double Heavy = 0.56;
    inline constexpr double Black = 0.62;
}

struct FontDescription {
    std::string family { "Inter" };
    double pointSize { 17 };
    double weight { FontWeight::Regular };
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// The numeric weight (100 thin to 900 black) that a toolkit weight selects: the named weights
// map to 100, 200, ..., 900 in order, and weights between them in proportion.
int numericFontWeight(double weight);

// The size of the text set on one line: its advance width and the font's line height. Empty
// text is 0 wide and one line tall. Bytes that are not UTF-8 are drawn as replacement
// characters.
CGSize measureText(std::string_view utf8, const FontDescription&);

// The family of the face that text in this font is actually set in, after font matching.
std::string resolvedFontFamily(const FontDescription&);

// A run of a line set in one face: its characters, the family of the face (after fontconfig's
// fallback for characters the font has no glyph for), and whether some character found no
// glyph at all and is drawn as a box with its code.
struct TextRunFace {
    std::string text;
    std::string family;
    bool missingGlyphs { false };
};
std::vector<TextRunFace> textRunFaces(std::string_view utf8, const FontDescription&);

}
