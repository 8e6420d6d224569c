#pragma once

// The layer tree as the renderer sees it for one frame: each layer's presentation values read
// once, what kind of layer it is, how many separate drawing operations its subtree makes, and
// how far its drawing may reach. Reading it up front lets the renderer decide, before drawing
// anything, whether a translucent layer needs a group of its own (only when its subtree makes
// two or more operations that could overlap) and how small that group may be.

#include "../CairoHandles.h"

#include <quartz/CABackdropLayer.h>
#include <quartz/CAShapeLayer.h>
#include <quartz/CATextLayer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quartz::render {

enum class NodeKind { Plain, Shape, Text, Backdrop };

struct RenderNode {
    CALayer* layer { nullptr };
    CALayerProperties properties;
    NodeKind kind { NodeKind::Plain };
    // From this layer's coordinates to its superlayer's; the identity for the layer at the top
    // of a render, which is drawn in its own coordinates.
    CGAffineTransform toParent;
    // The presentation opacity kept within 0...1 (a spring may overshoot past 1).
    double opacity { 1 };
    // How much larger (in area) the layer is drawn now than once the animations of its
    // transform and its ancestors' have ended; the ancestors' share is set before the node is
    // read. Only a transform's animation changes it.
    double scaleFromRest { 1 };
    // Whether that is anything but 1. Such a layer is drawn at a new scale every frame, so the
    // painters draw it nearly exactly from what their caches hold rather than making and
    // keeping masks and copies for sizes that will not come again. A layer that is only moved
    // or turned, at the scale it rests at, is drawn exactly.
    bool scaling { false };
    // The drawing operations of the layer and its subtree, counted up to 2.
    int operationCount { 0 };
    // Everything the layer and its subtree may touch, in the layer's coordinates.
    CGRect extents { CGRectNull };
    // What the layer's own drawing may touch (its shadow with the blur's reach, background,
    // contents, text or shape), its sublayers left out.
    CGRect ownExtents { CGRectNull };

    // Whether the layer or any layer in its subtree is a backdrop, which reads what was drawn
    // before it.
    bool readsBehind { false };

    bool drawsShadow { false };
    bool drawsBackground { false };
    bool drawsContents { false };
    // The text laid out once, for the text layer's text; null when there is none to draw.
    GObjectHandle<PangoLayout> textLayout;
    CGSize textSize;

    std::vector<RenderNode> children;

    // For taking the node as it is into the next frame's tree (see TreeReading): the layer's
    // generation when it was read and the scale from rest it was read under; whether a layer
    // in the subtree was animating, or is text; and where the subtree's images lie among the
    // images the reading noted.
    std::uint64_t generation { 0 };
    double inheritedScale { 1 };
    bool animates { false };
    bool holdsText { false };
    std::size_t imagesBegin { 0 };
    std::size_t imagesEnd { 0 };

    // Where the subtree's layers stand in the record of the frame it was last recorded for, and
    // what they were recorded under (see FrameRecord): set while recording, which reads the
    // tree and changes nothing else of it.
    mutable std::uint64_t recordedIn { 0 };
    mutable std::uint64_t recordedUnder { 0 };
    mutable std::size_t recordBegin { 0 };
    mutable std::size_t recordEnd { 0 };
};

// The lines of text a compositor laid out for its last frame, by layer: a line with the same
// text, font, truncation and width as then is not laid out again (a still frame or a swipe
// redraws the same labels at every frame). A line is a function of those alone, so the one kept
// is the one laying out would give. Lines not read in a frame are given up at its end.
class TextLines {
public:
    GObjectHandle<PangoLayout> layOut(
        const CALayer*, const std::string& text, const FontDescription&, CATextLayerTruncationMode, double width, CGSize& size);
    // The layer's line is still in use, though not laid out again (its node was kept whole).
    void keep(const CALayer*);
    void endFrame();

private:
    struct Line {
        std::string text;
        FontDescription font;
        CATextLayerTruncationMode truncation;
        double width;
        GObjectHandle<PangoLayout> layout;
        CGSize size;
        bool read;
    };
    std::unordered_map<const CALayer*, Line> m_lines;
};

// What reading a tree found that the layers' generations do not tell of (see CALayer.h):
// whether a layer it read was animating, and the images it draws with the versions of their
// pixels. While neither those nor the top layer's generation change, reading it again gives
// the same nodes.
struct ReadingNotes {
    bool animates { false };
    std::vector<std::pair<const CGImage*, std::uint64_t>> images;
};

// How a compositor reads its tree for a frame: text laid out through the lines it keeps, what
// the generations do not tell of noted, and the tree it read for the frame before, with that
// reading's notes. A sublayer whose generation is the one its node was read at, with nothing
// animating in it, its images unchanged and read under the same scale from rest, draws what
// it drew: its node is moved out of the tree before as it is instead of being read. The tree
// before must be read in the same appearance.
struct TreeReading {
    TextLines* lines { nullptr };
    ReadingNotes* notes { nullptr };
    RenderNode* before { nullptr };
    const ReadingNotes* notesBefore { nullptr };
};

// Reads the layer and its subtree. False, with nothing to draw, when the layer is hidden, at
// opacity 0 (or not a number), or its transform cannot be undone. The layer at the top of a
// render is read with `atTop`: its own position and transform are left out.
bool buildRenderNode(CALayer*, bool atTop, RenderNode& node, const TreeReading& = {});

// Helpers shared with the painting code.

// The corner radius limited to half the shorter side, 0 when negative or not a number.
double effectiveCornerRadius(const CGRect& bounds, double radius);

// Where a contents image of the given size lands in the bounds, by the gravity.
CGRect contentsRect(const CGRect& bounds, CGSize imageSize, CALayerContentsGravity);

// The rectangle a system symbol is drawn in: the largest square centred in the bounds.
CGRect symbolRect(const CGRect& bounds);

// Whether the layer's shadow is its system symbol's glyph: it shows a symbol, with no
// background and no shadow path of its own.
bool castsSymbolShadow(const RenderNode&);
// The rectangle the shadow's shape occupies before its offset and blur, in layer coordinates.
CGRect shadowShapeBounds(const RenderNode&);

// How far a shadow's blur reaches beyond its shape, for a blur of the given standard deviation.
double shadowReach(double sigma);

}
