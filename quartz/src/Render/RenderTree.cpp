/*
 * Turns a layer tree into a tree of RenderNodes for one frame, reusing what it can of the tree
 * read before. buildRenderNode goes depth first: it settles a layer's own kind, drawing and
 * extents, then its sublayers', and folds their results into the parent. For a sublayer it first
 * tries to move the earlier node across whole (nodeBefore, then takeAsBefore), and reads the layer
 * again only when that fails. Image versions are appended to the notes in the same depth-first
 * order, so a subtree's images form one contiguous range. TextLines keeps laid-out lines between
 * frames; endFrame must follow the reading, as it drops lines that were not marked.
 */
#include "RenderTree.h"

#include "../TextContext.h"
#include "SystemSymbolPaths.h"

#include <algorithm>
#include <cmath>

namespace quartz::render {

namespace {

    bool isVisibleColor(const CGColor* color) { return color && color->alpha() > 0; }

    // The translation does not enter the determinant, so it is checked for finiteness separately.
    // A layer scaled by 1e-7 both ways has determinant 1e-14 and counts as not invertible.
    bool isInvertible(const CGAffineTransform& t)
    {
        double determinant = t.a * t.d - t.b * t.c;
        return std::isfinite(determinant) && std::abs(determinant) > 1e-12 && std::isfinite(t.tx) && std::isfinite(t.ty);
    }

    // How much the transform scales areas.
    double areaScale(const CGAffineTransform& t) { return std::abs(t.a * t.d - t.b * t.c); }

    // A rectangle of infinite or NaN size is left out, since one such operand would spoil the
    // extents of every layer above it.
    CGRect unionWith(CGRect extents, CGRect rect)
    {
        if (CGRectIsNull(rect) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
            return extents;
        return CGRectUnion(extents, CGRectStandardize(rect));
    }

}

// Bounds of 100 by 40 with radius 30 give 20. The absolute values let bounds of negative width or
// height through unstandardized.
double effectiveCornerRadius(const CGRect& bounds, double radius)
{
    if (!(radius > 0))
        return 0;
    double limit = std::min(std::abs(bounds.size.width), std::abs(bounds.size.height)) / 2;
    return std::min(radius, limit);
}

// For an image of 200 by 200 in bounds of 100 by 50, ResizeAspect scales by 0.25 to 50 by 50,
// inset 25 at the left; ResizeAspectFill scales by 0.5 to 100 by 100, starting 25 before the
// bounds vertically. The result may thus exceed the bounds, and the caller clips it where the
// layer masks.
CGRect contentsRect(const CGRect& bounds, CGSize imageSize, CALayerContentsGravity gravity)
{
    // Written as negations so that a NaN size returns here too, before the divisions below.
    if (gravity == CALayerContentsGravity::Resize || !(imageSize.width > 0) || !(imageSize.height > 0))
        return bounds;
    double scale = 1;
    switch (gravity) {
    case CALayerContentsGravity::ResizeAspect:
        scale = std::min(bounds.size.width / imageSize.width, bounds.size.height / imageSize.height);
        break;
    case CALayerContentsGravity::ResizeAspectFill:
        scale = std::max(bounds.size.width / imageSize.width, bounds.size.height / imageSize.height);
        break;
    // Center keeps scale 1, the image's own size; Resize has already returned above.
    case CALayerContentsGravity::Center:
    case CALayerContentsGravity::Resize:
        break;
    }
    CGSize size { imageSize.width * scale, imageSize.height * scale };
    return { { bounds.origin.x + (bounds.size.width - size.width) / 2, bounds.origin.y + (bounds.size.height - size.height) / 2 }, size };
}

// Bounds of 100 by 40 give a 40 by 40 square, 30 in from the left. An empty side gives CGRectZero.
CGRect symbolRect(const CGRect& bounds)
{
    double side = std::min(bounds.size.width, bounds.size.height);
    if (!(side > 0))
        return CGRectZero;
    return { { bounds.origin.x + (bounds.size.width - side) / 2, bounds.origin.y + (bounds.size.height - side) / 2 }, { side, side } };
}

// Reads kind and drawsBackground from the node, so both must be settled before this is asked.
bool castsSymbolShadow(const RenderNode& node)
{
    const CALayerProperties& p = node.properties;
    return !p.shadowPath && node.kind != NodeKind::Shape && !node.drawsBackground && !p.contentsSymbol.empty()
        && hasSystemSymbolPath(p.contentsSymbol);
}

// The order is the precedence: an explicit shadow path, a shape layer's own path, the symbol's
// square, then the bounds. The cast relies on kind being Shape only for a CAShapeLayer.
CGRect shadowShapeBounds(const RenderNode& node)
{
    const CALayerProperties& p = node.properties;
    if (p.shadowPath)
        return p.shadowPath->boundingBox();
    if (node.kind == NodeKind::Shape) {
        if (CGPath* path = static_cast<CAShapeLayer*>(node.layer)->path())
            return path->boundingBox();
    }
    if (castsSymbolShadow(node))
        return symbolRect(p.bounds);
    return p.bounds;
}

// Beyond three standard deviations a Gaussian has next to nothing left, and the 1 adds a margin:
// sigma 4 reaches 13. A sigma of zero or NaN reaches 1.
double shadowReach(double sigma) { return sigma > 0 ? 3 * sigma + 1 : 1; }

GObjectHandle<PangoLayout> TextLines::layOut(const CALayer* layer, const std::string& text, const FontDescription& font,
    CATextLayerTruncationMode truncation, double width, CGSize& size)
{
    auto found = m_lines.find(layer);
    if (found != m_lines.end()) {
        Line& line = found->second;
        // The width is compared exactly, because truncation depends on it.
        if (line.text == text && line.font.family == font.family && line.font.pointSize == font.pointSize && line.font.weight == font.weight
            && line.truncation == truncation && line.width == width) {
            line.read = true;
            size = line.size;
            // The caller's handle owns a reference of its own, so the layout outlives the kept
            // line if endFrame erases that.
            return GObjectHandle<PangoLayout>(static_cast<PangoLayout*>(g_object_ref(line.layout.get())));
        }
    }
    GObjectHandle<PangoLayout> layout = layOutTextLine(text, font, truncation, width, size);
    // A failed layout is not stored, so the next reading tries again.
    if (layout) {
        auto* kept = static_cast<PangoLayout*>(g_object_ref(layout.get()));
        m_lines.insert_or_assign(layer, Line { text, font, truncation, width, GObjectHandle<PangoLayout>(kept), size, true });
    }
    return layout;
}

void TextLines::keep(const CALayer* layer)
{
    auto found = m_lines.find(layer);
    if (found != m_lines.end())
        found->second.read = true;
}

// Mark and sweep: lines read or kept since the last call survive with their mark cleared, the rest
// are erased. The layer pointers are only keys and are not followed, so a line may outlast its
// layer until this runs.
void TextLines::endFrame()
{
    for (auto it = m_lines.begin(); it != m_lines.end();) {
        if (!it->second.read) {
            it = m_lines.erase(it);
        } else {
            it->second.read = false;
            ++it;
        }
    }
}

namespace {

    // The node read for the layer in the frame before, among the children of the node read for
    // its superlayer then; `next` is where to look first (sublayers mostly keep their order).
    RenderNode* nodeBefore(RenderNode* before, const CALayer* layer, std::size_t& next)
    {
        if (!before)
            return nullptr;
        std::vector<RenderNode>& children = before->children;
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Starts after the last match and wraps round. With A, B, C before and B now removed,
            // C is looked for at B's place, then found at the next. An empty list never reaches
            // the modulo.
            std::size_t at = (next + i) % children.size();
            if (children[at].layer == layer) {
                next = at + 1;
                return &children[at];
            }
        }
        return nullptr;
    }

    // Whether the node read for the layer in the frame before is what reading it now gives.
    bool drawsAsBefore(const RenderNode& before, const CALayer* layer, double inheritedScale, const TreeReading& reading)
    {
        // The generation does not cover animations, the scale handed down or the pixels of images,
        // so each is checked apart. The scale is compared exactly: any difference means reading
        // again.
        if (before.layer != layer || before.generation != layer->generation() || before.animates || before.inheritedScale != inheritedScale
            || !reading.notesBefore)
            return false;
        const auto& images = reading.notesBefore->images;
        if (before.imagesEnd > images.size())
            return false;
        for (std::size_t i = before.imagesBegin; i < before.imagesEnd; ++i) {
            if (imageVersion(*images[i].first) != images[i].second)
                return false;
        }
        return true;
    }

    // Takes a node kept whole into this frame's reading: its images go into this reading's
    // notes, and its lines of text stay kept.
    void carryOver(RenderNode& node, const TreeReading& reading, std::ptrdiff_t imagesMoved)
    {
        // The shift can be negative, hence the signed arithmetic: a range 5 to 7 whose images now
        // start at 2 moves by -3, to 2 to 4.
        node.imagesBegin = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(node.imagesBegin) + imagesMoved);
        node.imagesEnd = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(node.imagesEnd) + imagesMoved);
        if (node.kind == NodeKind::Text && reading.lines)
            reading.lines->keep(node.layer);
        for (RenderNode& child : node.children) {
            // Goes down only where there is work: text lines to mark as in use, or image ranges
            // that moved. Other subtrees stay as they are.
            if (child.holdsText || (imagesMoved != 0 && child.imagesEnd > child.imagesBegin))
                carryOver(child, reading, imagesMoved);
        }
    }

    bool takeAsBefore(RenderNode& before, CALayer* layer, RenderNode& node, const TreeReading& reading)
    {
        if (!drawsAsBefore(before, layer, node.scaleFromRest, reading))
            return false;
        // Taken before the insertion, as this is where the copied images will start.
        std::size_t begin = reading.notes ? reading.notes->images.size() : 0;
        if (reading.notes) {
            const auto& images = reading.notesBefore->images;
            reading.notes->images.insert(reading.notes->images.end(), images.begin() + static_cast<std::ptrdiff_t>(before.imagesBegin),
                images.begin() + static_cast<std::ptrdiff_t>(before.imagesEnd));
        }
        // Empties the earlier node, so it can be taken only once. The moved node still has its old
        // imagesBegin, from which the shift below is worked out.
        node = std::move(before);
        carryOver(node, reading, static_cast<std::ptrdiff_t>(begin) - static_cast<std::ptrdiff_t>(node.imagesBegin));
        return true;
    }

}

// On false the node is only partly filled, but animates is already set and the caller still reads
// it.
bool buildRenderNode(CALayer* layer, bool atTop, RenderNode& node, const TreeReading& reading)
{
    if (!layer)
        return false;
    TextLines* lines = reading.lines;
    ReadingNotes* notes = reading.notes;
    node.generation = layer->generation();
    node.inheritedScale = node.scaleFromRest;
    node.imagesBegin = notes ? notes->images.size() : 0;
    // Before anything that may pass the layer over: an animation may bring it into sight.
    node.animates = layer->isAnimating();
    if (notes && node.animates)
        notes->animates = true;
    node.layer = layer;
    node.properties = layer->presentation();
    const CALayerProperties& p = node.properties;
    if (p.hidden || !(p.opacity > 0))
        return false;
    node.opacity = std::min(p.opacity, 1.0);
    node.toParent = atTop ? CGAffineTransformIdentity : p.transformToSuperlayer();
    if (!isInvertible(node.toParent))
        return false;
    // The model's transform is where the animation ends. A layer shrinking away to nothing
    // never comes to rest at a visible scale.
    if (!atTop && layer->drawingAnimation(CALayerProperty::Transform)) {
        double atRest = areaScale(layer->model().transformToSuperlayer());
        // A layer growing from scale 1 to 2, now at 1.5, has area 2.25 against 4 at rest, so its
        // factor is 0.5625, multiplied into that of its ancestors.
        node.scaleFromRest = atRest > 0 ? node.scaleFromRest * areaScale(node.toParent) / atRest : 0;
    }
    // The tolerance absorbs rounding; the negation makes a NaN count as scaling.
    node.scaling = !(std::abs(node.scaleFromRest - 1) <= 1e-9);

    if (objectCast<CABackdropLayer>(layer)) {
        node.kind = NodeKind::Backdrop;
        node.readsBehind = true;
    } else if (objectCast<CAShapeLayer>(layer))
        node.kind = NodeKind::Shape;
    else if (objectCast<CATextLayer>(layer))
        node.kind = NodeKind::Text;

    CGRect bounds = CGRectStandardize(p.bounds);
    bool hasArea = bounds.size.width > 0 && bounds.size.height > 0;
    int operations = 0;
    CGRect extents = CGRectNull;

    node.drawsBackground = hasArea && isVisibleColor(p.backgroundColor.get());
    if (node.drawsBackground) {
        ++operations;
        extents = unionWith(extents, bounds);
    }
    if (node.kind == NodeKind::Backdrop && hasArea) {
        ++operations;
        extents = unionWith(extents, bounds);
    }
    // A known symbol wins over a contents image; a name without a path falls through to the image.
    if (hasArea && !p.contentsSymbol.empty() && hasSystemSymbolPath(p.contentsSymbol)) {
        node.drawsContents = true;
        ++operations;
        extents = unionWith(extents, symbolRect(bounds));
    } else if (hasArea && p.contents && p.contents->pixelWidth() > 0 && p.contents->pixelHeight() > 0) {
        node.drawsContents = true;
        ++operations;
        if (notes)
            notes->images.emplace_back(p.contents.get(), imageVersion(*p.contents));
        CGRect rect = contentsRect(bounds, p.contents->size(), p.contentsGravity);
        extents = unionWith(extents, p.masksToBounds ? CGRectIntersection(rect, bounds) : rect);
    }
    if (node.kind == NodeKind::Shape) {
        auto* shape = static_cast<CAShapeLayer*>(layer);
        if (shape->path() && !shape->path()->isEmpty()) {
            CGRect box = shape->path()->boundingBox();
            if (isVisibleColor(shape->fillColor())) {
                ++operations;
                extents = unionWith(extents, box);
            }
            if (isVisibleColor(shape->strokeColor()) && shape->lineWidth() > 0) {
                ++operations;
                // Miter joins may reach past half the width; twice the width covers the usual ones.
                double reach = shape->lineWidth() * 2 + 1;
                extents = unionWith(extents, CGRectInset(box, -reach, -reach));
            }
        }
    }
    if (node.kind == NodeKind::Text) {
        auto* text = static_cast<CATextLayer*>(layer);
        if (!text->string().empty() && isVisibleColor(text->foregroundColor())) {
            node.textLayout = lines
                ? lines->layOut(layer, text->string(), text->font(), text->truncationMode(), bounds.size.width, node.textSize)
                : layOutTextLine(text->string(), text->font(), text->truncationMode(), bounds.size.width, node.textSize);
            node.holdsText = true;
            ++operations;
            // The line is centred vertically: 14 high in bounds of 20, it starts 3 in.
            CGRect box { { bounds.origin.x, bounds.origin.y + (bounds.size.height - node.textSize.height) / 2 }, node.textSize };
            extents = unionWith(extents, p.masksToBounds ? CGRectIntersection(box, bounds) : box);
        }
    }

    // Without a path of its own, the shadow is cast by what the layer draws: its background or
    // contents fill the rounded bounds, a shape layer casts its path.
    bool castsShadow = p.shadowPath || node.drawsBackground || node.drawsContents
        || (node.kind == NodeKind::Shape && static_cast<CAShapeLayer*>(layer)->path());
    // Must come after the background and contents are decided, since they are what casts the
    // shadow.
    node.drawsShadow = p.shadowOpacity > 0 && isVisibleColor(p.shadowColor.get()) && castsShadow && std::isfinite(p.shadowRadius);
    if (node.drawsShadow) {
        ++operations;
        double reach = shadowReach(std::max(p.shadowRadius, 0.0));
        CGRect shape = CGRectOffset(shadowShapeBounds(node), p.shadowOffset.width, p.shadowOffset.height);
        CGRect shadow = CGRectInset(shape, -reach, -reach);
        extents = unionWith(extents, p.masksToBounds ? CGRectIntersection(shadow, bounds) : shadow);
    }

    node.ownExtents = extents;
    std::size_t next = 0;
    for (const Ref<CALayer>& sublayer : layer->sublayers()) {
        RenderNode child;
        // Set before either way of getting the child: takeAsBefore compares it with the earlier
        // inherited scale, and buildRenderNode multiplies into it.
        child.scaleFromRest = node.scaleFromRest;
        RenderNode* before = nodeBefore(reading.before, sublayer.get(), next);
        bool drawn = before && takeAsBefore(*before, sublayer.get(), child, reading);
        if (!drawn) {
            // A layer that changed can still have unchanged sublayers taken over, because the
            // search goes on among its earlier node's children. For a new layer `before` is null
            // and its whole subtree is read.
            TreeReading inside = reading;
            inside.before = before;
            drawn = buildRenderNode(sublayer.get(), false, child, inside);
        }
        // Even a sublayer passed over counts: its animation may bring it into sight.
        node.animates = node.animates || child.animates;
        // A child that draws nothing is dropped, so its readsBehind does not reach the parent
        // either.
        if (!drawn || child.operationCount == 0)
            continue;
        operations += child.operationCount;
        node.readsBehind = node.readsBehind || child.readsBehind;
        node.holdsText = node.holdsText || child.holdsText;
        CGRect reach = CGRectApplyAffineTransform(child.extents, child.toParent);
        extents = unionWith(extents, p.masksToBounds ? CGRectIntersection(reach, bounds) : reach);
        node.children.push_back(std::move(child));
    }
    // Two already means a translucent layer may need a group, so a sum of 4 is stored as 2.
    node.operationCount = std::min(operations, 2);
    node.extents = extents;
    node.imagesEnd = notes ? notes->images.size() : 0;
    return true;
}

}
