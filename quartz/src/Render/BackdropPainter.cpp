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
    // before and this pass drew all it read; otherwise what was kept is out of date.
    void keepFinished(RenderState& state, const CALayer* layer, const IntRect& region, const IntRect& sampled, const PixelView& pixels)
    {
        KeptBackdrops& kept = state.caches().backdrops;
        if (!kept.worthKeeping(layer) || !state.drawsWhole(sampled) || !state.drawsWhole(region)) {
            kept.forget(layer);
            return;
        }
        SurfaceHandle copy = createImageSurface(pixels.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, region.width, region.height);
        if (!copy) {
            kept.forget(layer);
            return;
        }
        PixelView to = PixelView::of(copy.get());
        std::size_t bytes = static_cast<std::size_t>(region.width) * sizeof(std::uint32_t);
        for (int y = 0; y < region.height; ++y)
            std::memcpy(to.row(y), pixels.row(region.y + y) + region.x, bytes);
        cairo_surface_mark_dirty(copy.get());
        kept.keep(layer, region, std::move(copy));
    }

}

bool KeptBackdrops::has(const CALayer* layer, const IntRect& region) const
{
    auto found = m_kept.find(layer);
    return found != m_kept.end() && found->second.region == region;
}

void KeptBackdrops::beginFrame(std::unordered_set<const CALayer*> reused, std::unordered_set<const CALayer*> worth)
{
    m_reused = std::move(reused);
    m_worth = std::move(worth);
}

cairo_surface_t* KeptBackdrops::reusable(const CALayer* layer, const IntRect& region) const
{
    if (!m_reused.count(layer))
        return nullptr;
    auto found = m_kept.find(layer);
    return found != m_kept.end() && found->second.region == region ? found->second.pixels.get() : nullptr;
}

void KeptBackdrops::keep(const CALayer* layer, const IntRect& region, SurfaceHandle pixels)
{
    forget(layer);
    m_budget.add(surfaceBytes(pixels));
    m_kept[layer] = { region, std::move(pixels) };
}

void KeptBackdrops::forget(const CALayer* layer)
{
    auto found = m_kept.find(layer);
    if (found == m_kept.end())
        return;
    m_budget.remove(surfaceBytes(found->second.pixels));
    m_kept.erase(found);
}

void KeptBackdrops::clear()
{
    for (auto& entry : m_kept)
        m_budget.remove(surfaceBytes(entry.second.pixels));
    m_kept.clear();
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
    KeptBackdrops& kept = state.caches().backdrops;
    // The damage this pass draws; the blur still reads all it samples, which the damage holds
    // whole whenever the backdrop is drawn (see FrameDamage.h).
    IntRect written = state.withinDamage(region);
    if (written.isEmpty())
        return;
    if (upright && clip.exact && state.groups().empty()) {
        PixelView pixels = PixelView::of(state.baseSurface());
        if (!pixels.data)
            return;
        if (cairo_surface_t* finished = kept.reusable(node.layer, region)) {
            state.endSkipping();
            copyPixels(PixelView::of(finished), region, pixels, written);
            cairo_surface_mark_dirty_rectangle(state.baseSurface(), written.x, written.y, written.width, written.height);
            kept.countReuse();
            state.forgetKnownPixels();
            return;
        }
        LowResImage small = blurOf(state, pixels, sampled, factor, sigma, layer);
        DeviceClip coverage(written);
        for (const DeviceRoundedRect& outer : clip.shapes)
            coverage.intersect(outer);
        coverage.intersect(shape);
        upsampleInto(small, pixels, written, UpsampleMode::Over, &coverage, alpha);
        cairo_surface_mark_dirty_rectangle(state.baseSurface(), written.x, written.y, written.width, written.height);
        state.forgetKnownPixels();
        keepFinished(state, node.layer, region, sampled, pixels);
        return;
    }
    kept.forget(node.layer);

    // The general way: blur into a buffer of the region, then let cairo clip and composite it.
    SurfaceHandle behind;
    PixelView source;
    IntRect sourceRegion = sampled;
    if (state.groups().empty()) {
        source = PixelView::of(state.baseSurface());
    } else {
        behind = flattenBehind(state, sampled);
        if (!behind)
            return;
        source = PixelView::of(behind.get());
        sourceRegion = { 0, 0, sampled.width, sampled.height };
    }
    if (!source.data)
        return;
    // Known pixels are those of the destination itself, not of a group's flattening.
    LowResImage small;
    if (behind) {
        small = downsample(source, sourceRegion, factor);
        behind.reset();
        adjust(state, small, layer, sigma);
    } else {
        small = blurOf(state, source, sourceRegion, factor, sigma, layer);
    }
    // The small image now stands for the sampled area in device pixels, and the buffer for the
    // region.
    small.originX = sampled.x - region.x;
    small.originY = sampled.y - region.y;
    SurfaceHandle blurred = createImageSurface(small.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, region.width, region.height);
    if (!blurred)
        return;
    PixelView buffer = PixelView::of(blurred.get());
    upsampleInto(small, buffer, buffer.bounds(), UpsampleMode::Replace);
    cairo_surface_mark_dirty(blurred.get());

    cairo_t* cr = state.cairo();
    cairo_save(cr);
    cairo_new_path(cr);
    addRoundedRectPath(cr, bounds, p.cornerRadius);
    cairo_clip(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, blurred.get(), region.x, region.y);
    cairo_paint_with_alpha(cr, std::min(alpha, 1.0));
    cairo_restore(cr);
    state.forgetKnownPixels();
}

}
