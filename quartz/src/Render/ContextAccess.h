#pragma once

// What the renderer needs of a drawing context beyond its public face: its cairo context,
// whose matrix maps user points to the image's device pixels.

#include <quartz/Render/CGContext.h>

#include <cairo.h>

namespace quartz {

// For drawing: the pictures taken from the image get their own pixels first, and the image
// counts as changed.
cairo_t* cairoOf(const CGContext&);
// For reading the transform and the target alone, which changes nothing; never draw through it.
cairo_t* cairoForReading(const CGContext&);

}
