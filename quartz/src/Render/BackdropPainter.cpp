#include "BackdropPainter.h"

#include "../CairoHandles.h"
#include "Blur.h"
#include "CompositorCaches.h"
#include "LayerPainting.h"
#include "Signature.h"
#include "Upsample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quartz::render {

namespace {

    // What lies behind the region when translucent ancestors are being drawn into groups: the
    // destination with each group's drawing so far laid over it at the group's alpha. The
    // surface's pixel (0, 0) is the region's top-left device pixel; empty on failure.
    SurfaceHandle flattenBehind(const RenderState& state, const IntRect& region)
    {
        SurfaceHandle flat = createImageSurface(CAIRO_FORMAT_ARGB32, region.width, region.height);
        if (!flat)
            return flat;
        ContextHandle owner(cairo_create(flat.get()));
        cairo_t* cr = owner.get();
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, state.baseSurface(), -region.x, -region.y);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        for (const GroupRecord& group : state.groups()) {
            // A group's surface carries a device offset, so at -region it lands where it draws.
            cairo_surface_flush(group.surface);
            cairo_set_source_surface(cr, group.surface, -region.x, -region.y);
            cairo_paint_with_alpha(cr, group.alpha);
        }
        owner.reset();
        cairo_surface_flush(flat.get());
        return flat;
    }

    void adjust(RenderState& state, LowResImage& small, const CABackdropLayer& layer, double sigma)
    {
        ++state.caches().blurs.blurred;
        boxBlur(small, lowResolutionSigma(sigma, small.factor));
        adjustSaturation(small, layer.saturation());
        if (CGColor* tint = layer.tintColor())
            overlayColor(small, tint->components());
    }

    // A few backdrops at once.
    constexpr std::size_t keptBlurCount = 4;

    std::uint64_t blurKey(
        std::uint64_t pictureSignature, bool opaque, const IntRect& sampled, int factor, double sigma, const CABackdropLayer& layer)
    {
        Signature s;
        s.value(pictureSignature);
        s.value(opaque);
        s.value(sampled);
        s.value(factor);
        s.value(sigma);
        s.value(layer.saturation());
        s.color(layer.tintColor());
        return s.result();
    }

    // The reduced and adjusted image of the sampled area, taken from a blur made before of the
    // same known pixels when there is one.
    LowResImage blurOf(
        RenderState& state, const PixelView& source, const IntRect& sampled, int factor, double sigma, const CABackdropLayer& layer)
    {
        const RenderState::KnownPixels& known = state.knownPixels();
        bool knownUnder = known.valid && sampled.intersection(known.rect).width == sampled.width
            && sampled.intersection(known.rect).height == sampled.height;
        if (!knownUnder) {
            LowResImage small = downsample(source, sampled, factor);
            adjust(state, small, layer, sigma);
            return small;
        }
        std::uint64_t key = blurKey(known.signature, source.opaque, sampled, factor, sigma, layer);
        BlurCache& blurs = state.caches().blurs;
        if (const LowResImage* kept = blurs.find(key))
            return *kept;
        LowResImage small = downsample(source, sampled, factor);
        adjust(state, small, layer, sigma);
        blurs.insert(key, small);
        while (blurs.size() > keptBlurCount)
            blurs.removeLeastRecent();
        return small;
    }

    // Copies the part `to` of the destination's pixels from the kept pixels of `region`.
    void copyPixels(const PixelView& from, const IntRect& region, const PixelView& dest, const IntRect& to)
    {
        if (!from.data)
            return;
        std::size_t bytes = static_cast<std::size_t>(to.width) * sizeof(std::uint32_t);
        for (int y = to.y; y < to.maxY(); ++y)
            std::memcpy(dest.row(y) + to.x, from.row(y - region.y) + (to.x - region.x), bytes);
    }

    // Keeps what the frame now holds over the region, when the backdrop is drawn as in the frame
    // before and this pass drew all of the region and either all the blur read or the kept blur
    // standing for it; otherwise what was kept is out of date.
    void keepFinished(RenderState& state, const CALayer* layer, const IntRect& region, bool readAll, const PixelView& pixels)
    {
        using Kind = KeptBackdrops::Kind;
        KeptBackdrops& kept = state.caches().backdrops;
        // What was kept before is out of date either way, and goes before its replacement is made.
        kept.forget(layer, Kind::Finished);
        if (!kept.worthKeeping(layer, Kind::Finished) || !readAll || !state.drawsWhole(region))
            return;
        state.caches().budget.makeRoom(region.surfaceBytes());
        SurfaceHandle copy = createImageSurface(pixels.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, region.width, region.height);
        if (!copy)
            return;
        PixelView to = PixelView::of(copy.get());
        std::size_t bytes = static_cast<std::size_t>(region.width) * sizeof(std::uint32_t);
        for (int y = 0; y < region.height; ++y)
            std::memcpy(to.row(y), pixels.row(region.y + y) + region.x, bytes);
        cairo_surface_mark_dirty(copy.get());
        kept.keep(layer, region, std::move(copy), Kind::Finished);
    }

    // The small image stretched back over the region, in a buffer of the region's size.
    SurfaceHandle stretchedOver(const LowResImage& small, const IntRect& region)
    {
        SurfaceHandle buffer = createImageSurface(small.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, region.width, region.height);
        if (!buffer)
            return buffer;
        LowResImage placed = small;
        placed.originX = small.originX - region.x;
        placed.originY = small.originY - region.y;
        PixelView pixels = PixelView::of(buffer.get());
        upsampleInto(placed, pixels, pixels.bounds(), UpsampleMode::Replace);
        cairo_surface_mark_dirty(buffer.get());
        return buffer;
    }

    // The tinted blur at full size of what lies behind the region, in a buffer the size of the
    // region; empty on failure.
    SurfaceHandle blurInto(
        RenderState& state, const IntRect& region, const IntRect& sampled, int factor, double sigma, const CABackdropLayer& layer)
    {
        SurfaceHandle behind;
        PixelView source;
        IntRect sourceRegion = sampled;
        if (state.groups().empty()) {
            source = PixelView::of(state.baseSurface());
        } else {
            behind = flattenBehind(state, sampled);
            if (!behind)
                return {};
            source = PixelView::of(behind.get());
            sourceRegion = { 0, 0, sampled.width, sampled.height };
        }
        if (!source.data)
            return {};
        // Known pixels are those of the destination itself, not of a group's flattening.
        LowResImage small;
        if (behind) {
            small = downsample(source, sourceRegion, factor);
            behind.reset();
            adjust(state, small, layer, sigma);
        } else {
            small = blurOf(state, source, sourceRegion, factor, sigma, layer);
        }
        // The small image stands for the sampled area in device pixels.
        small.originX = sampled.x;
        small.originY = sampled.y;
        return stretchedOver(small, region);
    }

    // Composites the kept blur over the region's damage `written`, as compositeStretched does.
    // A picture copy that waits to be made under it (the screen under the overlay) is made row
    // by row as the blur is composited over each row, so that the frame's pixels are written
    // once, not cleared, copied and mixed in three passes over the screen.
    void compositeOverPendingCopy(RenderState& state, const PixelView& stretched, const IntRect& region, const PixelView& dest,
        const IntRect& written, const DeviceClip& coverage, double alpha)
    {
        RenderState::PendingCopy copy = state.takePendingCopy();
        if (!copy) {
            compositeStretched(stretched, region, stretched.opaque, dest, written, &coverage, alpha);
            return;
        }
        int top = std::min(copy.region.y, written.y), bottom = std::max(copy.region.maxY(), written.maxY());
        for (int y = top; y < bottom; ++y) {
            copy.copyRow(dest, y);
            if (y >= written.y && y < written.maxY())
                compositeStretched(stretched, region, stretched.opaque, dest, { written.x, y, written.width, 1 }, &coverage, alpha);
        }
        const IntRect& copied = copy.region;
        cairo_surface_mark_dirty_rectangle(state.baseSurface(), copied.x, copied.y, copied.width, copied.height);
    }

}

bool KeptBackdrops::has(const CALayer* layer, const IntRect& region, Kind kind) const
{
    const auto& kept = m_kept[index(kind)];
    auto found = kept.find(layer);
    return found != kept.end() && found->second.region == region;
}

cairo_surface_t* KeptBackdrops::reusable(const CALayer* layer, const IntRect& region, Kind kind) const
{
    if (!m_plan.reused(kind).count(layer) || !has(layer, region, kind))
        return nullptr;
    return m_kept[index(kind)].find(layer)->second.pixels.get();
}

void KeptBackdrops::keep(const CALayer* layer, const IntRect& region, SurfaceHandle pixels, Kind kind)
{
    forget(layer, kind);
    m_budget.add(surfaceBytes(pixels));
    m_kept[index(kind)][layer] = { region, std::move(pixels) };
    m_made[index(kind)].insert(layer);
}

void KeptBackdrops::forget(const CALayer* layer, Kind kind)
{
    auto& kept = m_kept[index(kind)];
    auto found = kept.find(layer);
    if (found == kept.end())
        return;
    m_budget.remove(surfaceBytes(found->second.pixels));
    kept.erase(found);
    m_made[index(kind)].erase(layer);
}

void KeptBackdrops::clear()
{
    for (auto& kept : m_kept) {
        for (auto& entry : kept)
            m_budget.remove(surfaceBytes(entry.second.pixels));
        kept.clear();
    }
    for (auto& made : m_made)
        made.clear();
}

void paintBackdrop(RenderState& state, const RenderNode& node, double alpha)
{
    if (node.kind != NodeKind::Backdrop || !(alpha > 0))
        return;
    if (state.skipping() && state.skippingUntil() != node.layer)
        return;
    const auto& layer = static_cast<const CABackdropLayer&>(*node.layer);
    const CALayerProperties& p = node.properties;
    CGRect bounds = CGRectStandardize(p.bounds);
    if (!(bounds.size.width > 0) || !(bounds.size.height > 0))
        return;
    const ClipRecord& clip = state.clip();
    IntRect region = state.deviceBoundsOf(bounds).intersection(clip.bounds);
    if (region.isEmpty())
        return;
    double sigma = layer.blurRadius() * state.deviceScale();
    int factor = blurDownsampleFactor(sigma);
    // The blur reads what lies around the layer too, as far as it reaches, so that its edges
    // show the neighbourhood blurred in rather than their own last pixels drawn out.
    int reach = static_cast<int>(std::ceil(std::min(3 * sigma, 4096.0)));
    IntRect surfaceBounds { 0, 0, cairo_image_surface_get_width(state.baseSurface()), cairo_image_surface_get_height(state.baseSurface()) };
    IntRect sampled
        = IntRect { region.x - reach, region.y - reach, region.width + 2 * reach, region.height + 2 * reach }.intersection(surfaceBounds);

    DeviceRoundedRect shape;
    bool upright = state.uprightDeviceRect(bounds, p.cornerRadius, shape);
    using Kind = KeptBackdrops::Kind;
    KeptBackdrops& kept = state.caches().backdrops;
    // The general way keeps nothing finished.
    if (!(upright && clip.exact && state.groups().empty()))
        kept.forget(node.layer, Kind::Finished);
    // The damage this pass draws; the blur still reads all it samples, which the damage holds
    // whole whenever the backdrop is drawn (see FrameDamage.h).
    IntRect written = state.withinDamage(region);
    if (written.isEmpty())
        return;
    if (upright && clip.exact && state.groups().empty()) {
        PixelView pixels = PixelView::of(state.baseSurface());
        if (!pixels.data)
            return;
        if (cairo_surface_t* finished = kept.reusable(node.layer, region, Kind::Finished)) {
            state.endSkipping();
            // Copied as the next drawing over it goes where it can (a card fading over it).
            if (!state.deferPixels(finished, region.x, region.y, written)) {
                state.flushPending();
                copyPixels(PixelView::of(finished), region, pixels, written);
                cairo_surface_mark_dirty_rectangle(state.baseSurface(), written.x, written.y, written.width, written.height);
            }
            kept.countReuse();
            state.forgetKnownPixels();
            return;
        }
        DeviceClip coverage(written);
        for (const DeviceRoundedRect& outer : clip.shapes)
            coverage.intersect(outer);
        coverage.intersect(shape);
        cairo_surface_t* blur = kept.reusable(node.layer, region, Kind::Blur);
        if (blur) {
            // Drawn at another alpha than before over what has not changed: the kept blur is
            // composited again, over the picture under it as each row of that is copied.
            compositeOverPendingCopy(state, PixelView::of(blur), region, pixels, written, coverage, alpha);
            kept.countReuse();
        } else {
            state.flushPending();
            LowResImage small = blurOf(state, pixels, sampled, factor, sigma, layer);
            if (kept.worthKeeping(node.layer, Kind::Blur) && state.drawsWhole(sampled)) {
                // An alpha that changes from frame to frame: the blur is kept at full size, to be
                // composited again in the next frame.
                kept.forget(node.layer, Kind::Blur);
                state.caches().budget.makeRoom(region.surfaceBytes());
                SurfaceHandle stretched = stretchedOver(small, region);
                if (!stretched)
                    return;
                PixelView view = PixelView::of(stretched.get());
                compositeStretched(view, region, view.opaque, pixels, written, &coverage, alpha);
                kept.keep(node.layer, region, std::move(stretched), Kind::Blur);
            } else {
                upsampleInto(small, pixels, written, UpsampleMode::Over, &coverage, alpha);
            }
        }
        cairo_surface_mark_dirty_rectangle(state.baseSurface(), written.x, written.y, written.width, written.height);
        state.forgetKnownPixels();
        keepFinished(state, node.layer, region, blur || state.drawsWhole(sampled), pixels);
        return;
    }
    // The general way: blur into a buffer of the region, then let cairo clip and composite it.
    state.flushPending();
    SurfaceHandle blurred;
    cairo_surface_t* finished = kept.reusable(node.layer, region, Kind::Blur);
    if (finished) {
        kept.countReuse();
    } else {
        kept.forget(node.layer, Kind::Blur);
        if (kept.worthKeeping(node.layer, Kind::Blur) && state.drawsWhole(sampled))
            state.caches().budget.makeRoom(region.surfaceBytes());
        blurred = blurInto(state, region, sampled, factor, sigma, layer);
        if (!blurred)
            return;
        finished = blurred.get();
    }

    cairo_t* cr = state.cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    addRoundedRectPath(cr, bounds, p.cornerRadius);
    cairo_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, finished, region.x, region.y);
    cairo_paint_with_alpha(cr, std::min(alpha, 1.0));
    cairo_restore(cr);
    state.forgetKnownPixels();
    // Kept only when this pass read all it samples as the frame holds it.
    if (blurred && kept.worthKeeping(node.layer, Kind::Blur) && state.drawsWhole(sampled))
        kept.keep(node.layer, region, std::move(blurred), Kind::Blur);
}

}
