#include "FrameDamage.h"

#include "GroupCache.h"
#include "LayerPainting.h"
#include "Signature.h"

#include <quartz/CABackdropLayer.h>
#include <quartz/CATextLayer.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace quartz::render {

namespace {

    // Shadows wider than this blur in points are drawn at this blur (as the shadow painter
    // draws them).
    constexpr double maximumShadowSigma = 200;

    IntRect grown(const IntRect& rect, int by)
    {
        if (rect.isEmpty())
            return rect;
        return { rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by };
    }

    IntRect unionOf(const IntRect& a, const IntRect& b)
    {
        if (a.isEmpty())
            return b;
        if (b.isEmpty())
            return a;
        int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        int right = std::max(a.maxX(), b.maxX()), bottom = std::max(a.maxY(), b.maxY());
        return { left, top, right - left, bottom - top };
    }

    bool intersects(const IntRect& a, const IntRect& b) { return !a.intersection(b).isEmpty(); }

    long long areaOf(const IntRect& rect) { return rect.isEmpty() ? 0 : static_cast<long long>(rect.width) * rect.height; }

    // The device pixels a shadow's mask covers: the shape moved by the offset, and around it the
    // mask's padding, which holds the whole reach of the blur.
    IntRect shadowExtent(RenderState& state, const RenderNode& node)
    {
        const CALayerProperties& p = node.properties;
        CGRect shape = CGRectOffset(CGRectStandardize(shadowShapeBounds(node)), p.shadowOffset.width, p.shadowOffset.height);
        double sigma = std::min(std::max(p.shadowRadius, 0.0), maximumShadowSigma) * state.deviceScale();
        // The mask's pad, and a pixel for a mask moved by a fraction of one.
        int reach = static_cast<int>(std::ceil(shadowReach(sigma))) + 2;
        IntRect extent = grown(state.deviceBoundsOf(shape), reach);
        if (p.masksToBounds)
            extent = extent.intersection(state.deviceBoundsOf(p.bounds));
        return extent;
    }

    // Whether clipping to the shape leaves every pixel of the rectangle as it was: a square one
    // around all of it.
    bool clipsNothingOf(const DeviceRoundedRect& shape, const IntRect& rect)
    {
        return !(shape.radius > 0) && shape.left <= rect.x && shape.top <= rect.y && shape.right >= rect.maxX()
            && shape.bottom >= rect.maxY();
    }

    class Recorder {
    public:
        Recorder(
            RenderState& state, const IntRect& surface, std::vector<DrawnLayer>& layers, const FrameRecord* before, std::uint64_t serial)
            : m_state(state)
            , m_surface(surface)
            , m_layers(layers)
            , m_before(before)
            , m_serial(serial)
        {
        }

        // Follows drawNode step by step: the same transforms, groups and clips, and for each
        // layer that draws, what it draws and where. A subtree recorded in the frame before
        // under all the same is copied from there.
        // `placed` stands for where the layer's ancestors were placed among their siblings.
        void walk(const RenderNode& node, double alpha, std::uint64_t groups, std::uint64_t placed)
        {
            if (node.operationCount == 0)
                return;
            // Leaves are recorded as fast as they are compared.
            if (node.children.empty()) {
                walkNode(node, alpha, groups, placed);
                return;
            }
            std::uint64_t under = entry(alpha, groups, placed);
            if (m_before && node.recordedIn == m_before->serial() && node.recordedUnder == under
                && node.recordEnd <= m_before->layers().size()) {
                std::size_t begin = m_layers.size();
                for (std::size_t i = node.recordBegin; i < node.recordEnd; ++i) {
                    DrawnLayer drawn = m_before->layers()[i];
                    drawn.order = static_cast<int>(m_layers.size());
                    m_layers.push_back(drawn);
                }
                node.recordBegin = begin;
            } else {
                node.recordBegin = m_layers.size();
                walkNode(node, alpha, groups, placed);
            }
            node.recordEnd = m_layers.size();
            node.recordedIn = m_serial;
            node.recordedUnder = under;
        }

    private:
        // The transform, alpha, groups and clip that drawing goes through here. Only the clip's
        // shapes that cut its bounds change a pixel; the number of them is returned.
        std::size_t signPassage(Signature& s, double alpha, std::uint64_t groups) const
        {
            const ClipRecord& clip = m_state.clip();
            cairo_matrix_t m;
            cairo_get_matrix(m_state.cairo(), &m);
            s.transform({ m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 });
            s.value(alpha);
            s.value(groups);
            s.value(clip.bounds);
            s.value(clip.exact);
            std::size_t cutting = 0;
            for (const DeviceRoundedRect& shape : clip.shapes) {
                if (!clipsNothingOf(shape, clip.bounds)) {
                    s.value(shape);
                    ++cutting;
                }
            }
            s.value(cutting);
            return cutting;
        }

        // Everything a subtree's record depends on besides the subtree itself.
        std::uint64_t entry(double alpha, std::uint64_t groups, std::uint64_t placed) const
        {
            Signature s;
            signPassage(s, alpha, groups);
            // Every record's signature counts the clip's shapes, cutting or not.
            s.value(m_state.clip().shapes.size());
            s.value(placed);
            s.value(m_surface);
            return s.result();
        }

        void walkNode(const RenderNode& node, double alpha, std::uint64_t groups, std::uint64_t placed)
        {
            const CGAffineTransform& t = node.toParent;
            cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
            if (!transformStaysInvertible(m_state.cairo(), matrix))
                return;
            m_state.save();
            cairo_transform(m_state.cairo(), &matrix);
            if (m_state.deviceBoundsOf(node.extents).intersection(m_state.clip().bounds).isEmpty()) {
                m_state.restore();
                return;
            }
            double own = alpha * node.opacity;
            if (node.opacity < 1 && node.operationCount > 1) {
                // Drawn into a group painted at the alpha: what is inside it is drawn at full
                // alpha, and every layer inside depends on the group's alpha.
                m_state.clipToDeviceBoundsOf(node.extents);
                Signature s;
                s.value(groups);
                s.value(own);
                groups = s.result();
                own = 1;
            }
            // The drawing order is the order of the sublayers, which changes only where a layer
            // is placed again (added, inserted or moved): what was drawn over what changes
            // only for such a layer and the layers inside it, which then all count as changed.
            Signature place;
            place.value(placed);
            place.value(node.layer->placement());
            placed = place.result();
            recordOwn(node, own, groups, placed);
            const CALayerProperties& p = node.properties;
            bool contentsOnly = node.kind == NodeKind::Plain && node.children.empty();
            if (p.masksToBounds && !contentsOnly)
                m_state.clipToRoundedRect(p.bounds, p.cornerRadius);
            for (const RenderNode& child : node.children)
                walk(child, own, groups, placed);
            m_state.restore();
        }

        void recordOwn(const RenderNode& node, double alpha, std::uint64_t groups, std::uint64_t placed)
        {
            const ClipRecord& clip = m_state.clip();
            IntRect extent = m_state.deviceBoundsOf(node.ownExtents);
            if (node.kind == NodeKind::Text) {
                // Glyphs may reach past the line's logical box (overhangs, accents).
                double size = static_cast<const CATextLayer&>(*node.layer).font().pointSize * m_state.deviceScale();
                extent = grown(extent, static_cast<int>(std::ceil(std::min(size, 4096.0) / 4)) + 1);
            }
            if (node.drawsShadow)
                extent = unionOf(extent, shadowExtent(m_state, node));
            // Antialiased edges round outwards.
            extent = grown(extent, 1).intersection(clip.bounds).intersection(m_surface);
            if (extent.isEmpty() && node.kind != NodeKind::Backdrop)
                return;

            Signature s;
            signOwnDrawing(s, node, false);
            std::size_t cutting = signPassage(s, alpha, groups);
            cairo_matrix_t m;
            cairo_get_matrix(m_state.cairo(), &m);
            s.value(node.children.empty());

            DrawnLayer drawn;
            drawn.layer = node.layer;
            drawn.drawing = s.result();
            // The signature holds all of it: what changes it changes the damage.
            s.value(node.properties.masksToBounds);
            s.value(clip.shapes.size());
            // A layer placed again may now cover or be covered otherwise.
            s.value(placed);
            drawn.signature = s.result();
            drawn.extent = extent;
            drawn.inGroup = groups != 0;
            const CALayerProperties& own = node.properties;
            if (node.drawsBackground && own.backgroundColor->alpha() >= 1 && alpha >= 1 && groups == 0
                && !(effectiveCornerRadius(own.bounds, own.cornerRadius) > 0) && clip.exact && cutting == 0)
                drawn.opaque = m_state.wholeDevicePixelsOf(own.bounds).intersection(clip.bounds).intersection(m_surface);
            drawn.order = static_cast<int>(m_layers.size());
            bool upright = m.xy == 0 && m.yx == 0;
            drawn.whole = node.kind == NodeKind::Shape || node.kind == NodeKind::Text || !upright;
            if (node.kind == NodeKind::Backdrop) {
                const auto& layer = static_cast<const CABackdropLayer&>(*node.layer);
                const CALayerProperties& p = node.properties;
                CGRect bounds = CGRectStandardize(p.bounds);
                IntRect region = m_state.deviceBoundsOf(bounds).intersection(clip.bounds);
                double sigma = layer.blurRadius() * m_state.deviceScale();
                int reach = static_cast<int>(std::ceil(std::min(3 * sigma, 4096.0)));
                DeviceRoundedRect shape;
                drawn.backdrop = true;
                drawn.direct = m_state.uprightDeviceRect(bounds, p.cornerRadius, shape) && clip.exact && groups == 0;
                drawn.extent = region.intersection(m_surface);
                drawn.sampled = grown(region, reach).intersection(m_surface);
                if (drawn.extent.isEmpty())
                    return;
                // What its tinted blur at full size is made from besides the pixels it reads.
                // Inside a group it reads a flattened copy of what lies behind rather than the
                // frame itself, so the one is not kept for the other.
                Signature blur;
                blur.value(region);
                blur.value(drawn.sampled);
                blur.value(sigma);
                blur.value(layer.saturation());
                blur.color(layer.tintColor());
                blur.value(groups != 0);
                drawn.blurSignature = blur.result();
            }
            m_layers.push_back(drawn);
        }

        RenderState& m_state;
        IntRect m_surface;
        std::vector<DrawnLayer>& m_layers;
        const FrameRecord* m_before;
        std::uint64_t m_serial;
    };

    // A change: where it is, and where it stood in the drawing order of the frame before and of
    // this one (-1 where it was not drawn), which tells whether a backdrop reads it.
    struct Change {
        IntRect rect;
        int before;
        int now;
    };

    // Merges the rectangles until no two overlap, so that every pixel is drawn once; many small
    // ones become their bounding box.
    std::vector<IntRect> disjoint(std::vector<IntRect> rects)
    {
        constexpr std::size_t mostPasses = 16;
        std::erase_if(rects, [](const IntRect& r) { return r.isEmpty(); });
        if (rects.size() > 4 * mostPasses) {
            IntRect all;
            for (const IntRect& r : rects)
                all = unionOf(all, r);
            return { all };
        }
        bool merged = true;
        while (merged) {
            merged = false;
            for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
                for (std::size_t k = i + 1; k < rects.size() && !merged; ++k) {
                    IntRect both = unionOf(rects[i], rects[k]);
                    // Overlapping ones must merge; close ones are cheaper drawn as one.
                    if (intersects(rects[i], rects[k]) || areaOf(both) <= areaOf(rects[i]) + areaOf(rects[k]) + 64 * 64) {
                        rects[i] = both;
                        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(k));
                        merged = true;
                    }
                }
            }
            if (!merged && rects.size() > mostPasses) {
                rects[0] = unionOf(rects[0], rects.back());
                rects.pop_back();
                merged = true;
            }
        }
        return rects;
    }

}

void FrameRecord::record(RenderState& state, const RenderNode& root, const IntRect& surface, const FrameRecord* before)
{
    // One thread records.
    static std::uint64_t recordings = 0;
    m_serial = ++recordings;
    m_layers.clear();
    m_index.clear();
    Recorder(state, surface, m_layers, before, m_serial).walk(root, 1, 0, 0);
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        m_index.emplace(m_layers[i].layer, i);
}

const DrawnLayer* FrameRecord::find(const CALayer* layer) const
{
    auto found = m_index.find(layer);
    return found == m_index.end() ? nullptr : &m_layers[found->second];
}

bool drawsAsInFrame(const FrameRecord& part, const FrameRecord& frame, const IntRect& surface)
{
    const std::vector<DrawnLayer>& mine = part.layers();
    auto cover = std::find_if(mine.rbegin(), mine.rend(),
        [&](const DrawnLayer& drawn) { return drawn.opaque.intersection(surface) == surface && !surface.isEmpty(); });
    if (cover == mine.rend())
        return false;
    const DrawnLayer* start = frame.find(cover->layer);
    if (!start)
        return false;
    auto from = std::prev(cover.base());
    const std::vector<DrawnLayer>& theirs = frame.layers();
    auto there = theirs.begin() + start->order;
    if (theirs.end() - there != mine.end() - from)
        return false;
    for (; from != mine.end(); ++from, ++there) {
        // Inside a group a layer's pixels depend on the group's bounds and on what else the group
        // holds, which the records do not say.
        if (from->layer != there->layer || from->drawing != there->drawing || from->extent != there->extent || from->opaque != there->opaque
            || from->inGroup)
            return false;
    }
    return true;
}

FrameDamage damageBetween(const FrameRecord& before, const FrameRecord& now, const IntRect& surface,
    const std::function<bool(const CALayer*, const IntRect& region, KeptBackdrops::Kind)>& kept)
{
    using Kind = KeptBackdrops::Kind;
    FrameDamage damage;
    auto& reusedFinished = damage.backdrops.reusedFinished;
    auto& reusedBlurs = damage.backdrops.reusedBlurs;
    auto& worthFinished = damage.backdrops.worthFinished;
    auto& worthBlur = damage.backdrops.worthBlur;
    // Whether a backdrop has its blur kept, made the same way as it is to be made now; only what
    // it reads may still have changed.
    auto blurKept = [&](const DrawnLayer& drawn, const DrawnLayer* old) {
        return old && old->backdrop && old->blurSignature == drawn.blurSignature && kept(drawn.layer, drawn.extent, Kind::Blur);
    };
    std::vector<Change> changes;
    // The backdrops drawn exactly as in the frame before.
    std::unordered_set<const CALayer*> steady;
    for (const DrawnLayer& drawn : now.layers()) {
        const DrawnLayer* old = before.find(drawn.layer);
        if (!old) {
            changes.push_back({ drawn.extent, -1, drawn.order });
            if (drawn.backdrop)
                (drawn.direct ? worthFinished : worthBlur).insert(drawn.layer);
        } else if (old->signature != drawn.signature) {
            changes.push_back({ old->extent, old->order, -1 });
            changes.push_back({ drawn.extent, -1, drawn.order });
            // An alpha changing changes the backdrop's drawing, not its blur: that is kept to
            // be composited again. One that has just gone into a group keeps its blur as a new
            // one does.
            bool intoGroup = drawn.backdrop && !drawn.direct && !(old->backdrop && !old->direct);
            if (drawn.backdrop && ((old->backdrop && old->blurSignature == drawn.blurSignature) || intoGroup))
                worthBlur.insert(drawn.layer);
        } else if (drawn.backdrop) {
            steady.insert(drawn.layer);
            (drawn.direct ? worthFinished : worthBlur).insert(drawn.layer);
        }
    }
    for (const DrawnLayer& old : before.layers()) {
        if (!now.find(old.layer))
            changes.push_back({ old.extent, old.order, -1 });
    }

    // A backdrop drawn again reads everything it samples, which must then be drawn again too,
    // and that may reach the backdrops drawn after it; a path that damage cuts is drawn whole:
    // repeated until nothing more is added. Drawing a path whole draws the same pixels again,
    // which no backdrop reads as a change.
    std::unordered_set<const CALayer*> redrawn;
    std::unordered_set<const CALayer*> widened;
    bool grew = true;
    while (grew) {
        grew = false;
        for (const DrawnLayer& drawn : now.layers()) {
            if (!drawn.whole || widened.count(drawn.layer))
                continue;
            for (const Change& change : changes) {
                if (intersects(change.rect, drawn.extent)) {
                    changes.push_back({ drawn.extent, -1, -1 });
                    widened.insert(drawn.layer);
                    grew = true;
                    break;
                }
            }
        }
        for (const DrawnLayer& drawn : now.layers()) {
            if (!drawn.backdrop || redrawn.count(drawn.layer))
                continue;
            const DrawnLayer* old = before.find(drawn.layer);
            bool same = steady.count(drawn.layer) > 0;
            // Finished pixels stand for a backdrop drawn exactly as before; a kept blur stands for
            // the blur of one drawn at another alpha, which is composited again over the damage.
            bool reusable = (same && drawn.direct && kept(drawn.layer, drawn.extent, Kind::Finished)) || blurKept(drawn, old);
            bool behind = false, over = false;
            for (const Change& change : changes) {
                bool readsIt = (change.now >= 0 && change.now < drawn.order) || (old && change.before >= 0 && change.before < old->order);
                behind = behind || (readsIt && intersects(change.rect, drawn.sampled));
                over = over || intersects(change.rect, drawn.extent);
            }
            if (behind || (!reusable && (over || !same))) {
                changes.push_back({ drawn.sampled, old ? old->order : -1, drawn.order });
                redrawn.insert(drawn.layer);
                grew = true;
            }
        }
    }
    for (const DrawnLayer& drawn : now.layers()) {
        if (!drawn.backdrop || redrawn.count(drawn.layer))
            continue;
        if (steady.count(drawn.layer) && drawn.direct && kept(drawn.layer, drawn.extent, Kind::Finished))
            reusedFinished.insert(drawn.layer);
        else if (blurKept(drawn, before.find(drawn.layer)))
            reusedBlurs.insert(drawn.layer);
    }

    std::vector<IntRect> rects;
    rects.reserve(changes.size());
    for (const Change& change : changes)
        rects.push_back(change.rect.intersection(surface));
    damage.rects = disjoint(std::move(rects));
    return damage;
}

}
