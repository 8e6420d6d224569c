#include "ShadowPainter.h"

#include "Blur.h"
#include "CompositorCaches.h"
#include "LayerPainting.h"
#include "RenderState.h"
#include "RenderTree.h"
#include "Signature.h"
#include "SystemSymbolPaths.h"
#include "Upsample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quartz::render {

namespace {

    // Shadows wider than this blur in points are drawn at this blur.
    constexpr double maximumSigma = 200;
    constexpr int maximumMaskSide = 8192;

    // How many fractions a mask remembers: as many as identical shadows held still at as many
    // fractions, a row of buttons, are drawn from copies.
    constexpr std::size_t rememberedPhases = 8;

    long sixteenths(double value) { return std::lround(value * 16); }

    // The alpha channel alone: masks are kept as A8, which pixman composites through its fast
    // paths, at a quarter of the memory. Empty on failure.
    SurfaceHandle alphaOnly(SurfaceHandle argb)
    {
        int width = cairo_image_surface_get_width(argb.get());
        int height = cairo_image_surface_get_height(argb.get());
        SurfaceHandle alpha = createImageSurface(CAIRO_FORMAT_A8, width, height);
        if (!alpha)
            return alpha;
        cairo_surface_flush(argb.get());
        const unsigned char* from = cairo_image_surface_get_data(argb.get());
        int fromStride = cairo_image_surface_get_stride(argb.get());
        unsigned char* to = cairo_image_surface_get_data(alpha.get());
        int toStride = cairo_image_surface_get_stride(alpha.get());
        for (int y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y) * fromStride);
            unsigned char* out = to + static_cast<std::ptrdiff_t>(y) * toStride;
            for (int x = 0; x < width; ++x)
                out[x] = static_cast<unsigned char>(row[x] >> 24);
        }
        cairo_surface_mark_dirty(alpha.get());
        return alpha;
    }

    // Draws the shape in white into a fresh surface, the bounding box `pad` pixels in from the
    // edges, and blurs it.
    ShadowMask makeMask(const CGRect& box, double scale, double corner, const CGPath* path, const std::string& symbol, double sigma)
    {
        ShadowMask mask;
        mask.pad = static_cast<int>(std::ceil(shadowReach(sigma))) + 1;
        int width = static_cast<int>(std::ceil(box.size.width * scale)) + 2 * mask.pad;
        int height = static_cast<int>(std::ceil(box.size.height * scale)) + 2 * mask.pad;
        if (width > maximumMaskSide || height > maximumMaskSide)
            return mask;
        SurfaceHandle shape = createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
        if (!shape)
            return mask;
        {
            ContextHandle owner(cairo_create(shape.get()));
            cairo_t* cr = owner.get();
            cairo_translate(cr, mask.pad, mask.pad);
            cairo_scale(cr, scale, scale);
            cairo_translate(cr, -box.origin.x, -box.origin.y);
            cairo_set_source_rgb(cr, 1, 1, 1);
            if (!symbol.empty()) {
                drawSystemSymbol(cr, symbol, box, { 1, 1, 1, 1 }, 1);
            } else {
                if (path)
                    addPath(cr, *path);
                else
                    addRoundedRectPath(cr, box, corner);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr);
            }
        }
        cairo_surface_flush(shape.get());
        if (sigma < 0.5) {
            mask.surface = alphaOnly(std::move(shape));
            return mask;
        }

        int factor = blurDownsampleFactor(sigma);
        PixelView source = PixelView::of(shape.get());
        LowResImage small = downsample(source, source.bounds(), factor);
        shape.reset();
        boxBlur(small, lowResolutionSigma(sigma, factor));
        SurfaceHandle blurred = createImageSurface(CAIRO_FORMAT_ARGB32, width, height);
        if (!blurred)
            return mask;
        PixelView dest = PixelView::of(blurred.get());
        upsampleInto(small, dest, dest.bounds(), UpsampleMode::Replace);
        cairo_surface_mark_dirty(blurred.get());
        mask.surface = alphaOnly(std::move(blurred));
        return mask;
    }

    // The mask moved right and down by fractions of a pixel, as cairo's bilinear filter moves it
    // while compositing, one pixel wider and taller. Composited on whole pixels afterwards, it
    // gives the very pixels that compositing the mask itself at the fraction gives, at a
    // fraction of the cost: cairo filters a mask through its slow general path.
    ShadowMask shiftedMask(const ShadowMask& mask, double fractionX, double fractionY)
    {
        ShadowMask shifted;
        shifted.pad = mask.pad;
        int width = cairo_image_surface_get_width(mask.surface.get()) + 1;
        int height = cairo_image_surface_get_height(mask.surface.get()) + 1;
        SurfaceHandle surface = createImageSurface(CAIRO_FORMAT_A8, width, height);
        if (!surface)
            return shifted;
        ContextHandle owner(cairo_create(surface.get()));
        cairo_t* cr = owner.get();
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        PatternHandle pattern(cairo_pattern_create_for_surface(mask.surface.get()));
        cairo_matrix_t place;
        cairo_matrix_init_translate(&place, -fractionX, -fractionY);
        cairo_pattern_set_matrix(pattern.get(), &place);
        cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
        cairo_set_source(cr, pattern.get());
        cairo_paint(cr);
        owner.reset();
        cairo_surface_flush(surface.get());
        shifted.surface = std::move(surface);
        return shifted;
    }

    // Whether everything clipping the drawing is rectangles on whole pixels. Under any other
    // clip cairo may composite a mask it filters differently from one on whole pixels.
    bool clipsToWholePixels(const ClipRecord& clip)
    {
        if (!clip.exact)
            return false;
        auto whole = [](double value) { return value == std::round(value); };
        return std::all_of(clip.shapes.begin(), clip.shapes.end(), [&](const DeviceRoundedRect& shape) {
            return shape.radius <= 0 && whole(shape.left) && whole(shape.top) && whole(shape.right) && whole(shape.bottom);
        });
    }

    // What casts the shadow and how it is blurred, in the layer's coordinates and in device
    // pixels.
    struct Caster {
        const CGPath* path { nullptr };
        std::string symbol;
        CGRect box;
        double cornerRadius { 0 };
        // Device pixels per point, and the scale the mask is made at (see maskScaleFor).
        double scale { 1 };
        double maskScale { 1 };
        bool snapped { false };
        bool upright { false };
        cairo_matrix_t matrix {};
    };

    // The shape that casts the layer's shadow: its shadow path, a shape layer's path, a
    // symbol's glyph (as a template image's shadow follows its opaque pixels), or its rounded
    // bounds. False when there is nothing to cast.
    bool casterOf(RenderState& state, const RenderNode& node, Caster& caster)
    {
        const CALayerProperties& p = node.properties;
        caster.path = p.shadowPath.get();
        if (!caster.path && node.kind == NodeKind::Shape)
            caster.path = static_cast<CAShapeLayer*>(node.layer)->path();
        if (!caster.path && node.kind != NodeKind::Shape && castsSymbolShadow(node))
            caster.symbol = p.contentsSymbol;
        caster.box = CGRectStandardize(shadowShapeBounds(node));
        if (CGRectIsNull(caster.box) || !(caster.box.size.width > 0) || !(caster.box.size.height > 0))
            return false;
        caster.scale = state.deviceScale();
        if (!(caster.scale > 0) || !std::isfinite(caster.scale))
            return false;
        caster.cornerRadius = caster.path ? 0 : effectiveCornerRadius(caster.box, p.cornerRadius);
        cairo_get_matrix(state.cairo(), &caster.matrix);
        const cairo_matrix_t& m = caster.matrix;
        caster.upright = m.xy == 0 && m.yx == 0 && std::abs(m.xx - caster.scale) < 1e-9 * caster.scale
            && std::abs(m.yy - caster.scale) < 1e-9 * caster.scale;
        return true;
    }

    // A scaling layer's shadow is drawn at a new size every frame. Its mask is made for the
    // nearest scale at which the shape's longer side is a whole number of pixels, so that the
    // frames of every later run of the same motion find the masks made in the first, and put on
    // whole pixels, centred where the shape is, which cairo composites without filtering (a
    // filtered mask costs several times as much). The mask is then at most half a pixel larger
    // or smaller than the shape and a half pixel off, which a blur of a pixel or more hides.
    void chooseMaskScale(const RenderNode& node, double radius, Caster& caster)
    {
        caster.maskScale = caster.scale;
        caster.snapped = false;
        if (!node.scaling || !caster.upright || radius * caster.scale < 1)
            return;
        double side = std::max(caster.box.size.width, caster.box.size.height);
        double wholeSide = std::round(side * caster.scale);
        if (wholeSide >= 1) {
            caster.maskScale = wholeSide / side;
            caster.snapped = true;
        }
    }

    ShadowKey keyOf(const Caster& caster, double sigma)
    {
        const CGRect& box = caster.box;
        ShadowKey key { sixteenths(box.size.width * caster.maskScale), sixteenths(box.size.height * caster.maskScale),
            sixteenths(caster.cornerRadius * caster.maskScale), sixteenths(sigma), {}, caster.symbol, caster.snapped };
        if (caster.path) {
            // Keyed by the shape relative to its box, so the same shape moved elsewhere shares it.
            key.path = caster.path->elements();
            for (CGPathElement& element : key.path) {
                for (CGPoint& point : element.points)
                    point = { point.x - box.origin.x, point.y - box.origin.y };
            }
        }
        return key;
    }

    // Where the mask falls between pixels at a fraction it was drawn at lately, as a layer held
    // still is, a copy of it moved by the fraction is kept beside it and goes on whole pixels
    // instead; one that moves on every frame is filtered as it is drawn, and keeps nothing. The
    // copy, or null.
    ShadowMask* movedCopy(ShadowMaskCache& cache, const ShadowKey& key, ShadowMask& mask, double x, double y)
    {
        double left = std::floor(x), top = std::floor(y);
        ShadowKey movedKey = key;
        movedKey.phaseX = std::lround((x - left) * 65536);
        movedKey.phaseY = std::lround((y - top) * 65536);
        if (ShadowMask* moved = cache.find(movedKey))
            return moved;
        std::pair<long, long> phase { movedKey.phaseX, movedKey.phaseY };
        std::vector<std::pair<long, long>>& recent = mask.recentPhases;
        auto seen = std::find(recent.begin(), recent.end(), phase);
        if (seen == recent.end()) {
            if (recent.size() == rememberedPhases)
                recent.erase(recent.begin());
            recent.push_back(phase);
            return nullptr;
        }
        recent.erase(seen);
        ShadowMask made = shiftedMask(mask, x - left, y - top);
        if (!made.surface)
            return nullptr;
        ++cache.copiesMade;
        return &cache.insert(std::move(movedKey), std::move(made));
    }

    // Under an opaque background the shadow never shows: only the band around it is painted,
    // the part inside the bounds' straight edges left out. False when there is no such middle.
    bool paintAroundOpaqueMiddle(
        cairo_t* cr, const RenderNode& node, const cairo_matrix_t& m, cairo_pattern_t* pattern, const ShadowMask& mask, double x, double y)
    {
        const CALayerProperties& p = node.properties;
        CGRect bounds = CGRectStandardize(p.bounds);
        double inset = effectiveCornerRadius(bounds, p.cornerRadius);
        double innerLeft = std::ceil(m.xx * (bounds.origin.x + inset) + m.x0);
        double innerTop = std::ceil(m.yy * (bounds.origin.y + inset) + m.y0);
        double innerRight = std::floor(m.xx * (bounds.origin.x + bounds.size.width - inset) + m.x0);
        double innerBottom = std::floor(m.yy * (bounds.origin.y + bounds.size.height - inset) + m.y0);
        if (!(innerRight > innerLeft && innerBottom > innerTop))
            return false;
        double left = std::floor(x), top = std::floor(y);
        double right = std::ceil(x + cairo_image_surface_get_width(mask.surface.get()));
        double bottom = std::ceil(y + cairo_image_surface_get_height(mask.surface.get()));
        const double bands[4][4] = {
            { left, top, right, innerTop },
            { left, innerBottom, right, bottom },
            { left, innerTop, innerLeft, innerBottom },
            { innerRight, innerTop, right, innerBottom },
        };
        for (const auto& band : bands) {
            if (band[2] <= band[0] || band[3] <= band[1])
                continue;
            cairo_save(cr);
            cairo_rectangle(cr, band[0], band[1], band[2] - band[0], band[3] - band[1]);
            cairo_clip(cr);
            cairo_mask(cr, pattern);
            cairo_restore(cr);
        }
        return true;
    }

    // Upright, as nearly everything is: the mask goes on in device pixels, on whole pixels where
    // it falls on them, which cairo composites without filtering. The source is set.
    void paintUpright(RenderState& state, const RenderNode& node, const Caster& caster, const ShadowKey& key, ShadowMask* mask,
        CGPoint corner, double alpha)
    {
        cairo_t* cr = state.cairo();
        const cairo_matrix_t& m = caster.matrix;
        double x = m.xx * corner.x + m.x0 - mask->pad;
        double y = m.yy * corner.y + m.y0 - mask->pad;
        if (caster.snapped) {
            x = std::round(x + caster.box.size.width * (caster.scale - caster.maskScale) / 2);
            y = std::round(y + caster.box.size.height * (caster.scale - caster.maskScale) / 2);
        }
        bool whole = std::abs(x - std::round(x)) < 1e-3 && std::abs(y - std::round(y)) < 1e-3;
        if (whole) {
            x = std::round(x);
            y = std::round(y);
        } else if (std::abs(x) < 1e7 && std::abs(y) < 1e7 && clipsToWholePixels(state.clip())) {
            if (ShadowMask* moved = movedCopy(state.caches().shadows, key, *mask, x, y)) {
                mask = moved;
                x = std::floor(x);
                y = std::floor(y);
                whole = true;
            }
        }
        PatternHandle pattern(cairo_pattern_create_for_surface(mask->surface.get()));
        cairo_identity_matrix(cr);
        cairo_matrix_t place;
        cairo_matrix_init_translate(&place, -x, -y);
        cairo_pattern_set_filter(pattern.get(), whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_matrix(pattern.get(), &place);
        const CALayerProperties& p = node.properties;
        bool hidden
            = !p.shadowPath && node.kind != NodeKind::Shape && node.drawsBackground && p.backgroundColor->alpha() >= 1 && alpha >= 1;
        if (hidden && paintAroundOpaqueMiddle(cr, node, m, pattern.get(), *mask, x, y))
            return;
        cairo_mask(cr, pattern.get());
    }

    // Turned or skewed: the mask is filtered through the whole transform. The source is set.
    void paintTransformed(cairo_t* cr, const Caster& caster, const ShadowMask& mask, CGPoint corner)
    {
        PatternHandle pattern(cairo_pattern_create_for_surface(mask.surface.get()));
        cairo_matrix_t place;
        cairo_matrix_init_scale(&place, caster.scale, caster.scale);
        cairo_matrix_translate(&place, -corner.x, -corner.y);
        cairo_matrix_t shift;
        cairo_matrix_init_translate(&shift, mask.pad, mask.pad);
        cairo_matrix_multiply(&place, &place, &shift);
        cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
        // The mask's pixels in user space, which cairo must be able to map.
        cairo_matrix_t toUser = place;
        if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS || !transformStaysInvertible(cr, toUser))
            return;
        cairo_pattern_set_matrix(pattern.get(), &place);
        cairo_mask(cr, pattern.get());
    }

}

void paintShadow(RenderState& state, const RenderNode& node, double alpha)
{
    if (!node.drawsShadow)
        return;
    Caster caster;
    if (!casterOf(state, node, caster))
        return;
    const CALayerProperties& p = node.properties;
    double radius = std::min(std::max(p.shadowRadius, 0.0), maximumSigma);
    chooseMaskScale(node, radius, caster);
    double sigma = radius * caster.maskScale;
    ShadowKey key = keyOf(caster, sigma);
    ShadowMaskCache& cache = state.caches().shadows;
    ShadowMask* mask = cache.find(key);
    if (!mask) {
        ShadowMask made = makeMask(caster.box, caster.maskScale, caster.cornerRadius, caster.path, caster.symbol, sigma);
        if (!made.surface)
            return;
        ++cache.masksMade;
        mask = &cache.insert(key, std::move(made));
    }

    cairo_t* cr = state.cairo();
    cairo_save(cr);
    setSourceColor(cr, p.shadowColor->components(), std::clamp(p.shadowOpacity, 0.0, 1.0) * alpha);
    CGPoint corner { caster.box.origin.x + p.shadowOffset.width, caster.box.origin.y + p.shadowOffset.height };
    if (caster.upright)
        paintUpright(state, node, caster, key, mask, corner, alpha);
    else
        paintTransformed(cr, caster, *mask, corner);
    cairo_restore(cr);
}

bool ShadowKey::operator==(const ShadowKey& other) const
{
    if (width != other.width || height != other.height || corner != other.corner || sigma != other.sigma || path.size() != other.path.size()
        || symbol != other.symbol || snapped != other.snapped || phaseX != other.phaseX || phaseY != other.phaseY)
        return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i].type != other.path[i].type)
            return false;
        for (int k = 0; k < 3; ++k) {
            if (!(path[i].points[k] == other.path[i].points[k]))
                return false;
        }
    }
    return true;
}

std::size_t ShadowKeyHash::operator()(const ShadowKey& key) const
{
    Signature s;
    s.value(key.width);
    s.value(key.height);
    s.value(key.corner);
    s.value(key.sigma);
    s.value(key.path.size());
    for (const CGPathElement& element : key.path) {
        s.value(element.type);
        for (const CGPoint& point : element.points) {
            s.value(point.x);
            s.value(point.y);
        }
    }
    s.text(key.symbol);
    s.value(key.snapped);
    s.value(key.phaseX);
    s.value(key.phaseY);
    return static_cast<std::size_t>(s.result());
}

}
