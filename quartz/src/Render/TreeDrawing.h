#pragma once

// Drawing a tree that was read for the frame (RenderTree.h) into the render state's context,
// back to front, as the renderer's header describes it.

#include "RenderState.h"
#include "RenderTree.h"

namespace quartz::render {

void drawTree(RenderState&, const RenderNode& root);

}
