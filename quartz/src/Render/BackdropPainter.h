#pragma once

// Backdrop layers: what has been drawn behind the layer so far, inside its rectangle, blurred
// by the blur pipeline, its saturation and tint applied at the reduced size, and composited
// back in the layer's rounded bounds.
//
// Where the transform is upright and nothing is being drawn into a group, the result is
// written straight into the destination's pixels as it is stretched back, clipped by the
// renderer's own record of the clip; elsewhere it goes through a buffer the size of the
// layer and cairo's clip. Either way no blur runs at full resolution.

#include "RenderState.h"
#include "RenderTree.h"

namespace quartz::render {

void paintBackdrop(RenderState&, const RenderNode&, double alpha);

}
