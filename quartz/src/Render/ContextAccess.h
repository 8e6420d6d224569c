#pragma once

// What the renderer needs of a drawing context beyond its public face: its cairo context,
// whose matrix maps user points to the image's device pixels.

#include <quartz/Render/CGContext.h>

#include <cairo.h>

namespace quartz {

cairo_t* cairoOf(const CGContext&);

}
