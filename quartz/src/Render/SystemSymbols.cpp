/*
 * Draws the system symbols as cairo paths in a unit box and answers which names exist, all from
 * one table pairing a name with its drawing function. The drawing functions set neither colour nor
 * placement, so the source and transform must be ready before they run. The coverage entry point
 * leaves both to its caller, while the coloured one clips to the square, scales the unit box onto
 * it and gives a glyph that erases a group of its own.
 */
#include "LayerPainting.h"
#include "SystemSymbolPaths.h"

#include <quartz/Render/SystemSymbols.h>

#include <algorithm>
#include <cmath>

namespace {

// Every glyph is drawn in a unit box, y down.
constexpr double strokeWidth = 1.0 / 9;

// Strokes the current path and consumes it. The width is in unit-box terms and grows with the
// glyph: in an 18 pixel square the line is 2 pixels thick.
void strokeUnitPath(cairo_t* cr)
{
    cairo_set_line_width(cr, strokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void drawCross(cairo_t* cr)
{
    cairo_move_to(cr, 0.22, 0.22);
    cairo_line_to(cr, 0.78, 0.78);
    cairo_move_to(cr, 0.78, 0.22);
    cairo_line_to(cr, 0.22, 0.78);
    strokeUnitPath(cr);
}

void drawLeftArrow(cairo_t* cr)
{
    cairo_move_to(cr, 0.86, 0.5);
    cairo_line_to(cr, 0.15, 0.5);
    // The head is one continuous line through the tip, so the tip gets a round join.
    cairo_move_to(cr, 0.45, 0.2);
    cairo_line_to(cr, 0.15, 0.5);
    cairo_line_to(cr, 0.45, 0.8);
    strokeUnitPath(cr);
}

void drawMagnifyingGlass(cairo_t* cr)
{
    constexpr double centre = 0.41;
    constexpr double radius = 0.27;
    cairo_new_sub_path(cr);
    cairo_arc(cr, centre, centre, radius, 0, 2 * M_PI);
    // The handle starts on the circle at 45 degrees, 0.41 + 0.27 * 0.7071, or about 0.601 both
    // across and down.
    double rim = centre + radius * M_SQRT1_2;
    cairo_move_to(cr, rim, rim);
    cairo_line_to(cr, 0.85, 0.85);
    strokeUnitPath(cr);
}

// Cairo links each arc to the end of the one before with a straight line, which forms the sides.
// The radius must not exceed half the side.
void roundedSquare(cairo_t* cr, double x, double y, double side, double radius)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + side - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + side - radius, y + side - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + side - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Three squares receding down and to the right: the two behind are outlines, each cut back
// by a gap around the one in front of it, so the stack reads in depth; the front one is filled.
// Drawn into a group by the caller, since the gaps erase.
void drawSquareStack(cairo_t* cr)
{
    constexpr double side = 0.56;
    constexpr double step = 0.14;
    constexpr double corner = 0.13;
    constexpr double gap = strokeWidth * 0.7;
    constexpr double first = 0.08;
    cairo_set_line_width(cr, strokeWidth);
    // Back to front, because each nearer square erases part of those already drawn. The origins
    // are 0.36, 0.22 and 0.08, so the stack spans 0.08 to 0.92 and sits centred in the box.
    for (int depth = 2; depth >= 0; --depth) {
        double origin = first + depth * step;
        if (depth < 2) {
            // Clear the square's own place and a gap around it.
            cairo_save(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
            // The radius grows with the gap, which keeps the cleared band equally wide around the
            // corners.
            roundedSquare(cr, origin - gap, origin - gap, side + 2 * gap, corner + gap);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        if (depth == 0) {
            roundedSquare(cr, origin, origin, side, corner);
            cairo_fill(cr);
        } else {
            // A stroke is centred on its path, so moving the path in by half the line width keeps
            // the outline's outer edge on the 0.56 square.
            double inset = strokeWidth / 2;
            roundedSquare(cr, origin + inset, origin + inset, side - strokeWidth, corner - inset);
            cairo_stroke(cr);
        }
    }
}

struct Symbol {
    std::string_view name;
    void (*draw)(cairo_t*);
    // Whether the glyph erases parts of itself and must be drawn in a group of its own.
    bool needsGroup;
};

constexpr Symbol symbols[] = {
    { "xmark", drawCross, false },
    { "arrow.left", drawLeftArrow, false },
    { "magnifyingglass", drawMagnifyingGlass, false },
    { "square.stack.3d.down.right", drawSquareStack, true },
};

const Symbol* findSymbol(std::string_view name)
{
    for (const Symbol& symbol : symbols) {
        if (symbol.name == name)
            return &symbol;
    }
    return nullptr;
}

// Anything not finite becomes 0, positive infinity included, so a bad alpha draws nothing.
double unit(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

}

const std::vector<std::string_view>& quartz::systemSymbolNames()
{
    // Built on the first call and kept, in the table's order. The views point at the table's
    // string literals, so they stay valid.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const Symbol& symbol : symbols)
            list.push_back(symbol.name);
        return list;
    }();
    return names;
}

bool quartz::isSystemSymbol(std::string_view name) { return findSymbol(name) != nullptr; }

bool quartz::render::hasSystemSymbolPath(std::string_view name) { return findSymbol(name) != nullptr; }

// Draws without a group even where the glyph erases, so the target should be a fresh transparent
// surface; anything already there would be cleared too.
bool quartz::render::drawSystemSymbolCoverage(cairo_t* cr, std::string_view name)
{
    const Symbol* symbol = findSymbol(name);
    if (!symbol)
        return false;
    symbol->draw(cr);
    return true;
}

void quartz::render::drawSystemSymbol(cairo_t* cr, std::string_view name, CGRect square, const CGColorComponents& color, double alpha)
{
    const Symbol* symbol = findSymbol(name);
    // In a rectangle of 40 by 30 the glyph is 30 on a side and sits at the origin corner, not
    // centred.
    double side = std::min(square.size.width, square.size.height);
    if (!symbol || !(side > 0))
        return;
    double opacity = unit(color.alpha) * unit(alpha);
    if (!(opacity > 0))
        return;
    cairo_save(cr);
    cairo_rectangle(cr, square.origin.x, square.origin.y, side, side);
    cairo_clip(cr);
    cairo_matrix_t place;
    cairo_matrix_init(&place, side, 0, 0, side, square.origin.x, square.origin.y);
    // Checked before the transform is applied, since a matrix that cannot be inverted would leave
    // the context in a lasting error state.
    if (!transformStaysInvertible(cr, place)) {
        cairo_restore(cr);
        return;
    }
    cairo_transform(cr, &place);
    if (symbol->needsGroup) {
        // Inside the group, erasing touches only the glyph and not what lies beneath it. The
        // colour goes in opaque and the opacity is applied once to the finished glyph.
        cairo_push_group(cr);
        cairo_set_source_rgb(cr, unit(color.red), unit(color.green), unit(color.blue));
        symbol->draw(cr);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    } else {
        // These glyphs are a single stroke call, so crossing lines do not darken at a partial
        // opacity.
        cairo_set_source_rgba(cr, unit(color.red), unit(color.green), unit(color.blue), opacity);
        symbol->draw(cr);
    }
    cairo_restore(cr);
}
