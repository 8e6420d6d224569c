#pragma once

// A surface painted at an alpha through the clip of a layer's rounded bounds, as cairo paints it
// (a backdrop's blur inside a fading group): cairo rasterises the clip and composites through it
// with its general compositing, a few times slower than a copy. Here cairo only rasterises the
// rounded bounds into a mask of their coverage, as its clip would cover each pixel, and the
// surface is painted through it pixel by pixel, in bands of rows, with cairo's arithmetic: the
// alpha's weight (see AlphaComposite.h) times each pixel's coverage.

#include "RenderState.h"

#include <quartz/Geometry.h>

#include <cairo.h>

#include <cstddef>

namespace quartz::render {

// Paints `source`, whose pixel (0, 0) lies at the device pixel (originX, originY), over the
// state's current target at the alpha, through the clip of the rounded rectangle `bounds` (user
// space) with its corner radius, as cairo_paint_with_alpha through that clip does, within what
// the state's clip and damage let through. Where the state's clip is more than a rectangle of
// whole pixels, cairo paints it. Returns how many pixels were painted pixel by pixel.
std::size_t paintThroughRoundedBounds(
    RenderState&, const CGRect& bounds, double cornerRadius, cairo_surface_t* source, int originX, int originY, double alpha);

}
