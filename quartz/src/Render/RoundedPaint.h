#pragma once

// A surface painted at an alpha through the clip of a layer's rounded bounds, as cairo paints it
// (a backdrop's blur inside a fading group): cairo rasterises the clip and composites through it
// at its general speed, a few times slower than a copy, where inside the rounded rectangle,
// away from its corners and edges, every pixel is covered whole and gets what a paint at that
// alpha without the clip gives (see AlphaComposite.h). Those pixels are painted pixel by pixel,
// in bands of rows; cairo paints the rest, its clip narrowed to it, which gives there what it
// gives painting all of it.

#include "DeviceClip.h"
#include "RenderState.h"

#include <quartz/Geometry.h>

#include <cairo.h>

#include <cstddef>

namespace quartz::render {

// Paints `source`, whose pixel (0, 0) lies at the device pixel (originX, originY), over the
// state's current target at the alpha, through the clip of the rounded rectangle `bounds` (user
// space) with its corner radius, which `shape` gives in device pixels; as cairo_paint_with_alpha
// through that clip does, within whatever the state's clip and damage let through. Returns how
// many pixels were painted pixel by pixel.
std::size_t paintThroughRoundedBounds(RenderState&, const CGRect& bounds, double cornerRadius, const DeviceRoundedRect& shape,
    cairo_surface_t* source, int originX, int originY, double alpha);

}
