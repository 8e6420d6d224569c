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
#include "SurfaceCache.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace quartz::render {

class Signature;

// Adds what the node's own drawing is made from (its sublayers and its place aside). Whether
// it masks to its bounds is added always, or with `withSublayerClip` false only where that
// clips its own drawing (its shadow, contents, text or shape): the clip it sets for its
// sublayers is then left to their own signatures.
void signOwnDrawing(Signature&, const RenderNode&, bool withSublayerClip = true);

// Whether masking to its bounds clips anything the node draws itself.
bool masksOwnDrawing(const RenderNode&);

// Everything the node's group would be drawn from, its own opacity aside, as one number.
std::uint64_t groupSignature(const RenderNode&, const cairo_matrix_t& transform, const ClipRecord&);

// A group and the signature it was drawn under; a layer drawn only once so far has its
// signature and no group.
struct KeptGroup {
    std::uint64_t signature { 0 };
    PatternHandle pattern;
    // The frame it was last drawn or painted in.
    std::uint64_t lastUsed { 0 };
};

std::size_t keptGroupBytes(const KeptGroup&);

// The groups of one compositor, by layer: the same layer drawn into another target (a snapshot
// of it) has a compositor of its own, and does not take the place of the group kept here.
class GroupCache {
public:
    explicit GroupCache(CacheBudget& budget)
        : m_groups(budget)
    {
    }

    // The group kept for the layer under that signature, borrowed until the next call here;
    // null when there is none.
    cairo_pattern_t* keptGroup(const CALayer*, std::uint64_t signature);
    // Gives back whatever is kept for the layer: before a group that is to take its place is
    // drawn, so that the two are not held at once.
    void forget(const CALayer* layer) { m_groups.remove(layer); }
    // Keeps the group for the layer, in place of any group kept for it before.
    void keepGroup(const CALayer*, std::uint64_t signature, PatternHandle group);
    // Whether the layer was drawn under that signature the last time it was drawn; remembers
    // the signature for the next time.
    bool drewBefore(const CALayer*, std::uint64_t signature);

    // Called at the end of every frame: gives back the groups of layers no longer drawn.
    void endFrame();

    // How many groups were ever drawn and kept (each one a subtree drawn anew).
    std::size_t groupsDrawn() const { return m_drawn; }
    std::size_t bytes() const { return m_groups.bytes(); }
    void trim() { m_groups.trim(); }
    void trimUnused(std::size_t room) { m_groups.trimUnused(room); }

private:
    SurfaceCache<const CALayer*, KeptGroup, &keptGroupBytes> m_groups;
    std::uint64_t m_frame { 0 };
    std::size_t m_drawn { 0 };
};

}
