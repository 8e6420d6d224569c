#pragma once

// Translucent layers whose subtrees draw more than once are drawn as groups: the subtree into a
// surface of its own, which is then painted at the layer's opacity. The renderer keeps the last
// group of each such layer, with a signature of everything that went into it (the presentation
// values of the subtree, the versions of its images, the transform and the clip it was drawn
// through). While a layer only fades, its subtree draws exactly what it drew, and the kept
// group is painted again at the new opacity instead of drawing the subtree anew: a card
// fading in or out costs one paint per frame.
//
// A subtree with a backdrop in it is never kept: a backdrop reads what lies behind the group,
// which the signature does not cover.

#include "RenderState.h"
#include "RenderTree.h"

#include <cairo.h>

#include <cstdint>

namespace quartz::render {

// Everything the node's group would be drawn from, its own opacity aside, as one number.
std::uint64_t groupSignature(const RenderNode&, const cairo_matrix_t& transform, const ClipRecord&);

// The group kept for the layer under that signature, borrowed until the next call here; null
// when there is none.
cairo_pattern_t* keptGroup(const CALayer*, std::uint64_t signature);
// Keeps the group for the layer, in place of any group kept for it before.
void keepGroup(const CALayer*, std::uint64_t signature, PatternHandle group);
// Whether the layer was drawn under that signature the last time it was drawn; remembers the
// signature for the next time.
bool drewBefore(const CALayer*, std::uint64_t signature);

// Called at the end of every render: gives back the groups of layers no longer drawn.
void endGroupRender();

void clearGroupCache();
// How many groups were ever drawn and kept (each one a subtree drawn anew), for tests.
std::size_t groupsDrawn();

}
