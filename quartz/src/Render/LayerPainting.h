#pragma once

// The plain parts of drawing a layer: its background, contents, text and shape, each in the
// current user coordinates (the layer's own) at an alpha that a translucent ancestor may have
// handed down instead of a group.

#include "RenderState.h"
#include "RenderTree.h"

#include <quartz/CGPath.h>

namespace quartz::render {

// Whether applying the step to the current transform leaves one that cairo can undo. A step
// that would not must not be applied: it puts the cairo context into an error state for good.
bool transformStaysInvertible(cairo_t*, const cairo_matrix_t& step);

// Sets the colour, its alpha times `alpha`, as the source. Components are kept within 0...1.
void setSourceColor(cairo_t*, const CGColorComponents&, double alpha);

// Adds a rounded rectangle (radius limited to half the shorter side) to the current path.
void addRoundedRectPath(cairo_t*, const CGRect&, double radius);
// Adds the path's elements to the current path.
void addPath(cairo_t*, const CGPath&);

void paintBackground(RenderState&, const RenderNode&, double alpha);
// The contents image or system symbol, fitted by the gravity and tinted when the layer has a
// contents tint colour. With `limitToBounds` the contents are kept inside the rounded bounds,
// for a layer that masks to its bounds without the caller having clipped to them.
void paintContents(RenderState&, const RenderNode&, double alpha, bool limitToBounds);
void paintText(RenderState&, const RenderNode&, double alpha);
void paintShape(RenderState&, const RenderNode&, double alpha);

}
