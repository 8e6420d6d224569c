#pragma once

// Small helpers for the layers that SpringBoard's screens and icons are made of: solid and
// rounded rectangles, paths, and lines of text placed by their measured size. Screens are
// built once, at a known screen size, so everything is placed by hand.

#include <quartz/CALayer.h>
#include <quartz/CAShapeLayer.h>
#include <quartz/CATextLayer.h>
#include <quartz/CGColor.h>
#include <quartz/CGPath.h>
#include <quartz/TextMeasure.h>

#include <string>

namespace springboard::drawing {

Ref<CGColor> rgb(double red, double green, double blue, double alpha = 1);
// The colour mixed with white by `amount` (0 keeps it, 1 is white).
Ref<CGColor> lighter(const CGColor*, double amount);

Ref<CALayer> rectangle(CGRect frame, Ref<CGColor> fill, double cornerRadius = 0);
Ref<CAShapeLayer> shape(CGRect frame, Ref<CGPath> path, Ref<CGColor> fill);

enum class Alignment {
    Left,
    Center,
    Right,
};

// A line of text whose box is its measured size, placed so that the given x is its left edge,
// centre or right edge, and y the top of the line.
Ref<CATextLayer> text(
    const std::string& utf8, const quartz::FontDescription&, Ref<CGColor>, double x, double y, Alignment = Alignment::Left);

// Text cut to fit a width, with an ellipsis when it had to be cut: the longest run of whole
// characters from the start that fits with the ellipsis. Only about twice what fits is ever
// measured, so a name of any length costs about the same.
std::string fitted(const std::string& utf8, const quartz::FontDescription&, double width);

// A stable 32-bit hash of text (FNV-1a), for choices that must be the same in every run.
std::uint32_t stableHash(const std::string&);

}
