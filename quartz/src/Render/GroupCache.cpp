#include "GroupCache.h"

#include "../ImageSurface.h"
#include "Signature.h"
#include "SurfaceCache.h"

#include <quartz/CAShapeLayer.h>
#include <quartz/CATextLayer.h>

namespace quartz::render {

bool masksOwnDrawing(const RenderNode& node)
{
    // The background and a backdrop are rounded by themselves; the rest is drawn through the clip.
    return node.drawsShadow || node.drawsContents || node.kind == NodeKind::Text || node.kind == NodeKind::Shape;
}

void signOwnDrawing(Signature& s, const RenderNode& node, bool withSublayerClip)
{
    const CALayerProperties& p = node.properties;
    s.value(node.kind);
    s.value(node.operationCount);
    // A layer being scaled by an animation is drawn from nearby kept masks and copies, not
    // exactly: such a group must not stand in for one drawn at rest.
    s.value(node.scaling);
    s.rect(p.bounds);
    s.value(p.cornerRadius);
    s.value(p.masksToBounds && (withSublayerClip || masksOwnDrawing(node)));
    s.value(node.drawsBackground);
    if (node.drawsBackground)
        s.color(p.backgroundColor.get());
    s.value(node.drawsShadow);
    if (node.drawsShadow) {
        s.color(p.shadowColor.get());
        s.value(p.shadowOpacity);
        s.value(p.shadowRadius);
        s.value(p.shadowOffset.width);
        s.value(p.shadowOffset.height);
        s.path(p.shadowPath.get());
    }
    s.value(node.drawsContents);
    if (node.drawsContents) {
        s.text(p.contentsSymbol);
        s.color(p.contentsTintColor.get());
        s.value(p.contentsGravity);
        // An image's version is never reused, by it or by any other image.
        s.value(p.contents ? imageVersion(*p.contents) : 0);
    }
    if (node.kind == NodeKind::Text) {
        const auto& layer = static_cast<const CATextLayer&>(*node.layer);
        s.text(layer.string());
        s.text(layer.font().family);
        s.value(layer.font().pointSize);
        s.value(layer.font().weight);
        s.color(layer.foregroundColor());
        s.value(layer.truncationMode());
    } else if (node.kind == NodeKind::Shape) {
        const auto& layer = static_cast<const CAShapeLayer&>(*node.layer);
        s.path(layer.path());
        s.color(layer.fillColor());
        s.color(layer.strokeColor());
        s.value(layer.lineWidth());
    } else if (node.kind == NodeKind::Backdrop) {
        const auto& layer = static_cast<const CABackdropLayer&>(*node.layer);
        s.value(layer.blurRadius());
        s.value(layer.saturation());
        s.color(layer.tintColor());
    }
}

namespace {

    void addNode(Signature& s, const RenderNode& node)
    {
        signOwnDrawing(s, node);
        s.value(node.children.size());
        for (const RenderNode& child : node.children) {
            s.transform(child.toParent);
            s.value(child.opacity);
            addNode(s, child);
        }
    }

    // A group not painted in this many frames belongs to a layer no longer drawn (a card
    // faded out, an overlay put away): its pixels are given back.
    constexpr std::uint64_t unusedFrames = 8;

}

std::size_t keptGroupBytes(const KeptGroup& group)
{
    cairo_surface_t* surface = nullptr;
    if (!group.pattern || cairo_pattern_get_surface(group.pattern.get(), &surface) != CAIRO_STATUS_SUCCESS || !surface
        || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return 0;
    return surfaceBytes(surface);
}

std::uint64_t groupSignature(const RenderNode& node, const cairo_matrix_t& m, const ClipRecord& clip)
{
    Signature s;
    s.transform({ m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 });
    s.value(clip.bounds);
    s.value(clip.exact);
    s.value(clip.shapes.size());
    for (const DeviceRoundedRect& shape : clip.shapes)
        s.value(shape);
    addNode(s, node);
    return s.result();
}

cairo_pattern_t* GroupCache::keptGroup(const CALayer* layer, std::uint64_t signature)
{
    KeptGroup* kept = m_groups.find(layer);
    if (!kept || kept->signature != signature)
        return nullptr;
    kept->lastUsed = m_frame;
    return kept->pattern.get();
}

void GroupCache::keepGroup(const CALayer* layer, std::uint64_t signature, PatternHandle group)
{
    if (group)
        ++m_drawn;
    m_groups.insert(layer, { signature, std::move(group), m_frame });
}

bool GroupCache::drewBefore(const CALayer* layer, std::uint64_t signature)
{
    KeptGroup* kept = m_groups.find(layer);
    if (kept && kept->signature == signature) {
        kept->lastUsed = m_frame;
        return true;
    }
    // Only the signature is kept, no pixels.
    keepGroup(layer, signature, nullptr);
    return false;
}

void GroupCache::endFrame()
{
    ++m_frame;
    m_groups.removeIf([&](const KeptGroup& group) { return group.lastUsed + unusedFrames < m_frame; });
}

}
