#pragma once

// What a frame drew, layer by layer, in device pixels, and what changed from one frame to the
// next. The compositor keeps the record of its last frame; the next frame's record, compared
// with it by layer, gives the damage: for every layer whose drawing changed (what it draws,
// where, at what alpha, through what clip, placed where among its siblings) its old and its new
// extent, a shadow's with the whole reach of its blur. A backdrop reads what lies behind it as far as its
// blur samples: where damage behind it touches that, the backdrop and everything it samples are
// drawn again; where damage lies only over it, the backdrop's kept pixels stand for it.

#include "BackdropPainter.h"
#include "Pixels.h"
#include "RenderState.h"
#include "RenderTree.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quartz::render {

struct DrawnLayer {
    const CALayer* layer { nullptr };
    // Everything the layer's own drawing is made from, its place, alpha and clip included, and
    // the layer drawn before it.
    std::uint64_t signature { 0 };
    // What decides the pixels of its own drawing over what lies under it: the signature without
    // the layer before it, and without what clips nothing of it (a mask to its bounds that clips
    // only its sublayers, a square clip around all the clip lets through).
    std::uint64_t drawing { 0 };
    // The device pixels its own drawing may touch.
    IntRect extent;
    // The device pixels its own drawing paints fully opaque, whatever lay under them: those of a
    // square-cornered opaque background at full alpha, in no group, through a clip that lets
    // them through whole. Empty otherwise.
    IntRect opaque;
    // Its place in the frame's drawing order.
    int order { 0 };
    // Whether cairo fills its outline as a general path (a shape layer, text, a rounded or
    // turned layer): clipped by a damage rectangle that cuts it, such a path may come out a
    // level off along the cut, so damage that touches it takes it whole.
    bool whole { false };
    // Whether it is drawn into the group of a translucent layer around it.
    bool inGroup { false };
    bool backdrop { false };
    // For a backdrop: whether it is drawn straight into the frame (no translucent group around
    // it, upright, under an exact clip), where its finished pixels can be kept; and the device
    // pixels its blur reads.
    bool direct { false };
    IntRect sampled;
    // For a backdrop: everything its tinted blur at full size is made from besides the pixels
    // it reads (its region, what it samples, the blur's settings). A backdrop drawn otherwise
    // (inside a translucent group) keeps that blur while this and what it reads stay the same,
    // and composites it again with whatever alpha it is drawn at.
    std::uint64_t blurSignature { 0 };
};

class FrameRecord {
public:
    // Reads what drawing the tree would draw, through the state's transform and clip, within
    // the surface. Draws nothing. A subtree taken whole from the tree recorded in `before`
    // (see TreeReading), reached under the same transform, clip, alpha and groups, after the same
    // layer, records what it recorded there: its layers are copied from it.
    void record(RenderState&, const RenderNode& root, const IntRect& surface, const FrameRecord* before = nullptr);

    const std::vector<DrawnLayer>& layers() const { return m_layers; }
    const DrawnLayer* find(const CALayer*) const;
    bool isEmpty() const { return m_layers.empty(); }
    // A number no other recording has.
    std::uint64_t serial() const { return m_serial; }

private:
    std::vector<DrawnLayer> m_layers;
    std::uint64_t m_serial { 0 };
    std::unordered_map<const CALayer*, std::size_t> m_index;
};

struct FrameDamage {
    // Disjoint rectangles within the surface; empty when nothing changed.
    std::vector<IntRect> rects;
    // The backdrops whose kept pixels may stand for them in this frame: the finished pixels of
    // one drawn straight into the frame exactly as before, or else the blur of one whose blur is
    // made as before of what has not changed. And those worth keeping once drawn, of each kind:
    // the finished pixels of new backdrops and of those drawn as in the frame before, not of
    // those that change from frame to frame (a blur fading in); the blur of those whose blur
    // stays the same (and of new ones inside a group, which keep nothing else).
    KeptBackdrops::Plan backdrops;
};

// Whether drawing the tree recorded in `part` into a surface of the frame's size gives exactly
// the pixels that the frame recorded in `frame` holds: the last layer of `part` that paints the
// whole surface opaque is drawn in the frame as well, and from it on both draw the same layers
// in the same order, each drawn the same way, outside any group. What either drew before that
// layer shows nowhere.
bool drawsAsInFrame(const FrameRecord& part, const FrameRecord& frame, const IntRect& surface);

// The damage from the frame before to this one. `kept` tells whether a backdrop's kept pixels of
// the kind are there for its region.
FrameDamage damageBetween(const FrameRecord& before, const FrameRecord& now, const IntRect& surface,
    const std::function<bool(const CALayer*, const IntRect& region, KeptBackdrops::Kind)>& kept);

}
