#include "../ImageSurface.h"
#include "BackdropPainter.h"
#include "ContextAccess.h"
#include "LayerPainting.h"
#include "RenderCaches.h"
#include "RenderState.h"
#include "RenderTree.h"
#include "ScaledImageCache.h"
#include "ShadowPainter.h"
#include "ShapeMasks.h"

#include <quartz/Render/LayerRenderer.h>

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

    // The device pixels that the child's background alone paints fully opaque: a square-
    // cornered background of full alpha, drawn at full opacity under a transform that keeps
    // rectangles upright. Empty when there are none.
    IntRect opaqueCover(RenderState& state, const RenderNode& child, double alpha)
    {
        const CALayerProperties& p = child.properties;
        if (!child.drawsBackground || alpha * child.opacity < 1 || !(p.backgroundColor->alpha() >= 1)
            || effectiveCornerRadius(p.bounds, p.cornerRadius) > 0)
            return {};
        const CGAffineTransform& t = child.toParent;
        cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
        cairo_t* cr = state.cairo();
        cairo_save(cr);
        cairo_transform(cr, &matrix);
        DeviceRoundedRect device;
        bool upright = state.uprightDeviceRect(CGRectStandardize(p.bounds), 0, device);
        cairo_restore(cr);
        if (!upright)
            return {};
        // Only pixels the background covers whole: the edges are blended.
        int left = static_cast<int>(std::ceil(device.left));
        int top = static_cast<int>(std::ceil(device.top));
        int right = static_cast<int>(std::floor(device.right));
        int bottom = static_cast<int>(std::floor(device.bottom));
        if (right <= left || bottom <= top)
            return {};
        return { left, top, right - left, bottom - top };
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
            IntRect own = opaqueCover(state, child, alpha).intersection(clip);
            long long area = own.isEmpty() ? 0 : static_cast<long long>(own.width) * own.height;
            if (area > coverArea) {
                cover = own;
                coverArea = area;
            }
        }
        return hidden;
    }

    void drawOwnContent(RenderState& state, const RenderNode& node, double alpha)
    {
        const CALayerProperties& p = node.properties;
        // Masking to bounds clips everything the layer draws, its shadow included, as on the
        // phone; the backdrop and the background are rounded by themselves.
        if (p.masksToBounds && node.drawsShadow) {
            state.save();
            state.clipToRoundedRect(p.bounds, p.cornerRadius);
            render::paintShadow(state, node, alpha);
            state.restore();
        } else {
            render::paintShadow(state, node, alpha);
        }
        render::paintBackdrop(state, node, alpha);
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
        const CGAffineTransform& t = node.toParent;
        cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
        // Transforms that can each be undone can still multiply to one that cannot (two tiny
        // scales); cairo would put the context into an error state for good, so such a layer
        // is left out, as one scaled to nothing is.
        // (cairo's test is the determinant's, which underflows to 0 long before the inverse of
        // a pure scale overflows.)
        cairo_matrix_t current, product;
        cairo_get_matrix(state.cairo(), &current);
        cairo_matrix_multiply(&product, &matrix, &current);
        double determinant = product.xx * product.yy - product.xy * product.yx;
        if (!std::isfinite(determinant) || determinant == 0 || !std::isfinite(product.x0) || !std::isfinite(product.y0))
            return;
        state.save();
        cairo_transform(state.cairo(), &matrix);
        // Nothing to do where the clip lets nothing through.
        if (state.deviceBoundsOf(node.extents).intersection(state.clip().bounds).isEmpty()) {
            state.restore();
            return;
        }
        // A translucent layer whose subtree draws more than once is drawn as a group, so that
        // its parts do not show through each other; one drawing operation alone takes the
        // opacity itself, which costs nothing extra.
        if (node.opacity < 1 && node.operationCount > 1) {
            state.clipToDeviceBoundsOf(node.extents);
            state.beginGroup(alpha * node.opacity);
            drawOwnContent(state, node, 1);
            state.endGroup(alpha * node.opacity);
        } else {
            drawOwnContent(state, node, alpha * node.opacity);
        }
        state.restore();
    }

}

bool renderLayerInContext(CALayer* layer, CGContext* context)
{
    if (!layer || !context)
        return false;
    render::RenderNode root;
    if (!render::buildRenderNode(layer, true, root))
        return false;
    CGRect bounds = layer->presentation().bounds;
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0))
        return false;
    cairo_t* cr = cairoOf(*context);
    markImageChanged(*context->image());
    cairo_save(cr);
    {
        RenderState state(cr);
        drawNode(state, root, 1);
    }
    cairo_restore(cr);
    // The render is over: images it no longer holds may be put away.
    packIdleImages();
    return true;
}

Ref<CGImage> renderLayerToImage(CALayer* layer, double scale, bool opaque)
{
    if (!layer)
        return nullptr;
    CGRect bounds = layer->presentation().bounds;
    Ref<CGImage> image = CGImage::create(bounds.size, scale, opaque);
    if (!image)
        return nullptr;
    Ref<CGContext> context = CGContext::create(image.get());
    context->translateCTM(-bounds.origin.x, -bounds.origin.y);
    renderLayerInContext(layer, context.get());
    return image;
}

}

void quartz::render::releaseRenderCaches()
{
    clearShadowCache();
    clearShapeMasks();
    clearScaledImageCache();
}
