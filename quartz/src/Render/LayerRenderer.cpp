#include "../ImageSurface.h"
#include "BackdropPainter.h"
#include "CompositorCaches.h"
#include "GroupCache.h"
#include "LayerPainting.h"
#include "RenderState.h"
#include "RenderTree.h"
#include "ShadowPainter.h"
#include "TreeDrawing.h"

#include <cmath>
#include <vector>

namespace quartz {

namespace {

    using render::DeviceRoundedRect;
    using render::effectiveCornerRadius;
    using render::IntRect;
    using render::NodeKind;
    using render::RenderNode;
    using render::RenderState;

    void drawNode(RenderState& state, const RenderNode& node, double alpha);

    long long areaOf(const IntRect& rect) { return rect.isEmpty() ? 0 : static_cast<long long>(rect.width) * rect.height; }

    // How many layers below a child the search for what it covers looks: an application's
    // screen is an opaque view a few plain containers deep.
    constexpr int coverSearchDepth = 6;

    // Finds the largest device rectangle that drawing the node paints fully opaque, whatever
    // lay under it: its own opaque, square-cornered background, or one of a layer inside it.
    // Only layers drawn at full opacity count (a translucent one lets through what is under
    // it), and the search does not go into a layer that clips with rounded corners. Nor does
    // it go past a backdrop in drawing order: a backdrop's blur reads what lies under it, and
    // what it reads before a cover is drawn would include what the cover is about to hide
    // (after the cover, the blur reads the cover instead, and what lies around it is not
    // hidden). `limit` is what the clips of the layers around it let through. The node's
    // transform is applied on top of the current one.
    void findOpaqueCover(RenderState& state, const RenderNode& node, double alpha, int depth, IntRect limit, IntRect& best)
    {
        if (alpha * node.opacity < 1)
            return;
        const CALayerProperties& p = node.properties;
        const CGAffineTransform& t = node.toParent;
        cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
        cairo_t* cr = state.cairo();
        cairo_save(cr);
        cairo_transform(cr, &matrix);
        bool rounded = effectiveCornerRadius(p.bounds, p.cornerRadius) > 0;
        if (node.drawsBackground && p.backgroundColor->alpha() >= 1 && !rounded) {
            IntRect own = state.wholeDevicePixelsOf(p.bounds).intersection(limit);
            if (areaOf(own) > areaOf(best))
                best = own;
        }
        // An opaque image fills its rectangle whole (its edges are padded, not faded).
        if (node.drawsContents && p.contentsSymbol.empty() && p.contents && p.contents->isOpaque() && !p.contentsTintColor && !rounded) {
            CGRect rect = render::contentsRect(CGRectStandardize(p.bounds), p.contents->size(), p.contentsGravity);
            if (p.masksToBounds)
                rect = CGRectIntersection(rect, CGRectStandardize(p.bounds));
            IntRect own = state.wholeDevicePixelsOf(rect).intersection(limit);
            if (areaOf(own) > areaOf(best))
                best = own;
        }
        bool lookInside = depth > 0 && node.kind != NodeKind::Backdrop && !node.children.empty() && !(p.masksToBounds && rounded);
        if (lookInside && p.masksToBounds) {
            // Only pixels the clip lets through whole; a clip under a turn or skew is no
            // rectangle, and nothing inside it is looked for.
            IntRect clip = state.wholeDevicePixelsOf(p.bounds);
            lookInside = !clip.isEmpty();
            limit = limit.intersection(clip);
        }
        if (lookInside) {
            for (const RenderNode& child : node.children) {
                // A layer that reaches no further than the best cover so far cannot beat it.
                IntRect reach = state.deviceBoundsOf(CGRectApplyAffineTransform(child.extents, child.toParent)).intersection(limit);
                if (areaOf(reach) > areaOf(best))
                    findOpaqueCover(state, child, 1, depth - 1, limit, best);
                if (child.readsBehind)
                    break;
            }
        }
        cairo_restore(cr);
    }

    // The device pixels that drawing the child paints fully opaque, within the clip.
    IntRect opaqueCover(RenderState& state, const RenderNode& child, double alpha)
    {
        IntRect best;
        findOpaqueCover(state, child, alpha, coverSearchDepth, state.clip().bounds, best);
        return best;
    }

    bool contains(const IntRect& outer, const IntRect& inner)
    {
        return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
    }

    // Which children need drawing: a child is left out when everything it could touch (within
    // the clip) lies under the opaque background of a later sibling, which would paint over it
    // whole. The home screen under a full-screen application is the case that matters.
    std::vector<bool> hiddenChildren(RenderState& state, const RenderNode& node, double alpha)
    {
        std::vector<bool> hidden(node.children.size(), false);
        IntRect cover;
        long long coverArea = 0;
        const IntRect& clip = state.clip().bounds;
        for (std::size_t i = node.children.size(); i-- > 0;) {
            const RenderNode& child = node.children[i];
            if (coverArea > 0) {
                IntRect reach = state.deviceBoundsOf(CGRectApplyAffineTransform(child.extents, child.toParent)).intersection(clip);
                if (reach.isEmpty() || contains(cover, reach)) {
                    hidden[i] = true;
                    continue;
                }
            }
            IntRect own = opaqueCover(state, child, alpha);
            long long area = areaOf(own);
            if (area > coverArea) {
                cover = own;
                coverArea = area;
            }
        }
        return hidden;
    }

    // Below this many device pixels a subtree costs less to draw than the picture it would be
    // kept in.
    constexpr long long keptPictureArea = 256 * 256;

    // Whether a surface of the rectangle's size could be kept at all: one that alone passes the
    // budget (a full screen, 11.85 MB, in the 8 MiB a window keeps for its snapshots) would
    // push every other kept surface out as room is made for it, only to be given up itself as
    // the frame ends. Such a subtree is drawn as if it were drawn once.
    bool fitsTheBudget(RenderState& state, const IntRect& rect) { return rect.surfaceBytes() <= state.caches().budget.limit(); }

    void drawOwnContent(RenderState& state, const RenderNode& node, double alpha);

    // A large opaque subtree that draws what it drew last time (a home screen under the
    // overlay) is painted from the picture kept of it. Only a subtree whose drawing covers all
    // it touches with opaque pixels is kept: what lay under it then shows nowhere, so the
    // picture drawn on its own holds exactly the pixels that drawing it in place gives. It is
    // kept the second time it draws the same, so that one that changes every frame pays no
    // picture it never uses; under a backdrop, the first time (the screen under the overlay's
    // blur, which the next frames copy and blur no more). False when the node is to be drawn as
    // usual.
    bool drawKeptPicture(RenderState& state, const RenderNode& node, const IntRect& cover)
    {
        IntRect reach = state.deviceBoundsOf(node.extents).intersection(state.clip().bounds);
        if (areaOf(reach) < keptPictureArea || !contains(cover, reach) || !state.clip().passesWhole(reach) || !fitsTheBudget(state, reach))
            return false;
        cairo_t* cr = state.cairo();
        cairo_matrix_t transform;
        cairo_get_matrix(cr, &transform);
        std::uint64_t signature = render::groupSignature(node, transform, state.clip());
        if (cairo_pattern_t* kept = state.caches().groups.keptGroup(node.layer, signature)) {
            // Every pixel it touches is opaque: a copy, made as the next drawing over it goes
            // where it can be.
            if (state.deferCopy(kept, reach)) {
                if (state.groups().empty())
                    state.setKnownPixels(state.withinDamage(reach), signature);
                return true;
            }
            state.flushPending();
            cairo_save(cr);
            cairo_set_source(cr, kept);
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, reach.x, reach.y, reach.width, reach.height);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_fill(cr);
            cairo_restore(cr);
            if (state.groups().empty())
                state.setKnownPixels(state.withinDamage(reach), signature);
            return true;
        }
        // A picture drawn in part (outside the damage its pixels are not drawn) is not kept.
        bool drewBefore = state.caches().groups.drewBefore(node.layer, signature);
        if (!(drewBefore || state.readByBackdrop(reach)) || state.keepingPicture() || !state.drawsWhole(reach))
            return false;
        state.caches().budget.makeRoom(reach.surfaceBytes());
        state.beginGroup(1);
        state.setKeepingPicture(true);
        drawOwnContent(state, node, 1);
        state.setKeepingPicture(false);
        state.caches().groups.keepGroup(node.layer, signature, state.endGroupKeeping(1));
        if (state.groups().empty())
            state.setKnownPixels(reach, signature);
        return true;
    }

    void drawOwnContent(RenderState& state, const RenderNode& node, double alpha)
    {
        const CALayerProperties& p = node.properties;
        // Masking to bounds clips everything the layer draws, its shadow included, as on the
        // phone; the backdrop and the background are rounded by themselves.
        if (node.drawsShadow) {
            state.forgetKnownPixels();
            if (!state.skipping())
                state.flushPending();
        }
        if (state.skipping()) {
            // Nothing drawn before the backdrop that covers the damage would show.
        } else if (p.masksToBounds && node.drawsShadow) {
            state.save();
            state.clipToRoundedRect(p.bounds, p.cornerRadius);
            render::paintShadow(state, node, alpha);
            state.restore();
        } else {
            render::paintShadow(state, node, alpha);
        }
        render::paintBackdrop(state, node, alpha);
        if (node.drawsBackground || node.drawsContents || node.kind == NodeKind::Text || node.kind == NodeKind::Shape)
            state.forgetKnownPixels();
        if (state.skipping()) {
            // Only the clip the children are drawn through, as below.
            if (p.masksToBounds && !(node.kind == NodeKind::Plain && node.children.empty()))
                state.clipToRoundedRect(p.bounds, p.cornerRadius);
            for (const RenderNode& child : node.children)
                drawNode(state, child, alpha);
            return;
        }
        if (node.drawsBackground || node.drawsContents || node.kind == NodeKind::Text || node.kind == NodeKind::Shape)
            state.flushPending();
        render::paintBackground(state, node, alpha);
        // An image layer with nothing inside it (an image view) keeps its image within its
        // rounded bounds by the shape it fills; anything else is clipped.
        bool contentsOnly = node.kind == NodeKind::Plain && node.children.empty();
        if (p.masksToBounds && !contentsOnly)
            state.clipToRoundedRect(p.bounds, p.cornerRadius);
        render::paintContents(state, node, alpha, p.masksToBounds && contentsOnly);
        if (node.kind == NodeKind::Text)
            render::paintText(state, node, alpha);
        else if (node.kind == NodeKind::Shape)
            render::paintShape(state, node, alpha);
        if (node.children.size() < 2) {
            for (const RenderNode& child : node.children)
                drawNode(state, child, alpha);
            return;
        }
        std::vector<bool> hidden = hiddenChildren(state, node, alpha);
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (!hidden[i])
                drawNode(state, node.children[i], alpha);
        }
    }

    void drawNode(RenderState& state, const RenderNode& node, double alpha)
    {
        if (node.operationCount == 0)
            return;
        // While skipping, only the way to the backdrop that ends it is followed; it is never
        // inside a translucent group (its kept pixels are those of the frame itself).
        if (state.skipping() && (!node.readsBehind || (node.opacity < 1 && node.operationCount > 1)))
            return;
        const CGAffineTransform& t = node.toParent;
        cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
        // Transforms that can each be undone can still multiply to one that cannot (two tiny
        // scales); cairo would put the context into an error state for good, so such a layer
        // is left out, as one scaled to nothing is.
        // (cairo's test is the determinant's, which underflows to 0 long before the inverse of
        // a pure scale overflows.)
        if (!render::transformStaysInvertible(state.cairo(), matrix))
            return;
        // What a large opaque subtree covers is found before its transform is applied, as for
        // a sibling's cover.
        bool keepable = node.opacity >= 1 && alpha >= 1 && node.operationCount > 1 && !node.readsBehind && !node.children.empty();
        IntRect cover;
        if (keepable) {
            IntRect reach = state.deviceBoundsOf(CGRectApplyAffineTransform(node.extents, node.toParent)).intersection(state.clip().bounds);
            if (areaOf(reach) >= keptPictureArea)
                cover = opaqueCover(state, node, alpha);
        }
        state.save();
        cairo_transform(state.cairo(), &matrix);
        // Nothing to do where the clip lets nothing through.
        if (state.withinDamage(state.deviceBoundsOf(node.extents).intersection(state.clip().bounds)).isEmpty()) {
            state.restore();
            return;
        }
        // A translucent layer whose subtree draws more than once is drawn as a group, so that
        // its parts do not show through each other; one drawing operation alone takes the
        // opacity itself, which costs nothing extra.
        if (node.opacity < 1 && node.operationCount > 1) {
            state.clipToDeviceBoundsOf(node.extents);
            double groupAlpha = alpha * node.opacity;
            if (node.readsBehind) {
                state.beginGroup(groupAlpha);
                drawOwnContent(state, node, 1);
                state.endGroup(groupAlpha);
            } else {
                // A layer that only fades draws what it drew last time: its kept group is
                // painted again.
                cairo_matrix_t transform;
                cairo_get_matrix(state.cairo(), &transform);
                std::uint64_t signature = render::groupSignature(node, transform, state.clip());
                if (cairo_pattern_t* kept = state.caches().groups.keptGroup(node.layer, signature)) {
                    state.paintKeptGroup(kept, groupAlpha);
                } else if (!state.drawsWhole(state.clip().bounds) || !fitsTheBudget(state, state.clip().bounds)) {
                    // Drawn in part, the group holds only the damage: it is not kept. Nor is one
                    // too large to keep.
                    state.beginGroup(groupAlpha);
                    drawOwnContent(state, node, 1);
                    state.endGroup(groupAlpha);
                } else {
                    bool outer = state.keepingPicture();
                    state.caches().groups.forget(node.layer);
                    state.caches().budget.makeRoom(state.clip().bounds.surfaceBytes());
                    state.beginGroup(groupAlpha);
                    state.setKeepingPicture(true);
                    drawOwnContent(state, node, 1);
                    state.setKeepingPicture(outer);
                    state.caches().groups.keepGroup(node.layer, signature, state.endGroupKeeping(groupAlpha));
                }
            }
        } else if (cover.isEmpty() || !drawKeptPicture(state, node, cover)) {
            drawOwnContent(state, node, alpha * node.opacity);
        }
        state.restore();
    }

}

void render::drawTree(RenderState& state, const RenderNode& root)
{
    drawNode(state, root, 1);
    // Whatever still waits goes into the frame before anything else reads it.
    state.flushPending();
}

}
