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

}

void paintShadow(RenderState& state, const RenderNode& node, double alpha)
{
    if (!node.drawsShadow)
        return;
    const CALayerProperties& p = node.properties;
    const CGPath* path = p.shadowPath.get();
    if (!path && node.kind == NodeKind::Shape)
        path = static_cast<CAShapeLayer*>(node.layer)->path();
    // A layer that shows a system symbol casts the glyph's shadow, as a template image's
    // shadow follows its opaque pixels.
    std::string symbol = !path && node.kind != NodeKind::Shape && castsSymbolShadow(node) ? node.properties.contentsSymbol : std::string();
    CGRect box = CGRectStandardize(shadowShapeBounds(node));
    if (CGRectIsNull(box) || !(box.size.width > 0) || !(box.size.height > 0))
        return;
    double scale = state.deviceScale();
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    double radius = std::min(std::max(p.shadowRadius, 0.0), maximumSigma);
    double cornerRadius = path ? 0 : effectiveCornerRadius(box, p.cornerRadius);
    cairo_t* cr = state.cairo();
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    bool upright = m.xy == 0 && m.yx == 0 && std::abs(m.xx - scale) < 1e-9 * scale && std::abs(m.yy - scale) < 1e-9 * scale;

    // A scaling layer's shadow is drawn at a new size every frame. Its mask is made for the
    // nearest scale at which the shape's longer side is a whole number of pixels, so that the
    // frames of every later run of the same motion find the masks made in the first, and put on
    // whole pixels, centred where the shape is, which cairo composites without filtering (a
    // filtered mask costs several times as much). The mask is then at most half a pixel larger
    // or smaller than the shape and a half pixel off, which a blur of a pixel or more hides.
    double maskScale = scale;
    bool snapped = false;
    if (node.scaling && upright && radius * scale >= 1) {
        double side = std::max(box.size.width, box.size.height);
        double wholeSide = std::round(side * scale);
        if (wholeSide >= 1) {
            maskScale = wholeSide / side;
            snapped = true;
        }
    }
    double sigma = radius * maskScale;

    ShadowKey key { sixteenths(box.size.width * maskScale), sixteenths(box.size.height * maskScale), sixteenths(cornerRadius * maskScale),
        sixteenths(sigma), {}, symbol, snapped };
    if (path) {
        // Keyed by the shape relative to its box, so the same shape moved elsewhere shares it.
        key.path = path->elements();
        for (CGPathElement& element : key.path) {
            for (CGPoint& point : element.points)
                point = { point.x - box.origin.x, point.y - box.origin.y };
        }
    }
    ShadowMaskCache& cache = state.caches().shadows;
    ShadowMask* mask = cache.find(key);
    if (!mask) {
        ShadowMask made = makeMask(box, maskScale, cornerRadius, path, symbol, sigma);
        if (!made.surface)
            return;
        ++cache.masksMade;
        mask = &cache.insert(key, std::move(made));
    }

    cairo_save(cr);
    setSourceColor(cr, p.shadowColor->components(), std::clamp(p.shadowOpacity, 0.0, 1.0) * alpha);
    CGPoint corner { box.origin.x + p.shadowOffset.width, box.origin.y + p.shadowOffset.height };
    PatternHandle owner;
    cairo_pattern_t* pattern = nullptr;
    cairo_matrix_t place;
    if (upright) {
        // Upright, as nearly everything is: the mask goes on in device pixels, on whole pixels
        // where it falls on them, which cairo composites without filtering. Where it falls
        // between pixels at a fraction it was drawn at lately, as a layer held still is, a copy
        // of it moved by the fraction is kept beside it and goes on whole pixels instead; one
        // that moves on every frame is filtered as it is drawn, and keeps nothing.
        double x = m.xx * corner.x + m.x0 - mask->pad;
        double y = m.yy * corner.y + m.y0 - mask->pad;
        if (snapped) {
            x = std::round(x + box.size.width * (scale - maskScale) / 2);
            y = std::round(y + box.size.height * (scale - maskScale) / 2);
        }
        bool whole = std::abs(x - std::round(x)) < 1e-3 && std::abs(y - std::round(y)) < 1e-3;
        if (whole) {
            x = std::round(x);
            y = std::round(y);
        } else if (std::abs(x) < 1e7 && std::abs(y) < 1e7 && clipsToWholePixels(state.clip())) {
            double left = std::floor(x), top = std::floor(y);
            ShadowKey movedKey = key;
            movedKey.phaseX = std::lround((x - left) * 65536);
            movedKey.phaseY = std::lround((y - top) * 65536);
            ShadowMask* moved = cache.find(movedKey);
            if (!moved) {
                std::pair<long, long> phase { movedKey.phaseX, movedKey.phaseY };
                std::vector<std::pair<long, long>>& recent = mask->recentPhases;
                auto seen = std::find(recent.begin(), recent.end(), phase);
                if (seen != recent.end()) {
                    recent.erase(seen);
                    ShadowMask made = shiftedMask(*mask, x - left, y - top);
                    if (made.surface) {
                        ++cache.copiesMade;
                        moved = &cache.insert(std::move(movedKey), std::move(made));
                    }
                } else {
                    if (recent.size() == rememberedPhases)
                        recent.erase(recent.begin());
                    recent.push_back(phase);
                }
            }
            if (moved) {
                mask = moved;
                x = left;
                y = top;
                whole = true;
            }
        }
        owner.reset(cairo_pattern_create_for_surface(mask->surface.get()));
        pattern = owner.get();
        cairo_identity_matrix(cr);
        cairo_matrix_init_translate(&place, -x, -y);
        cairo_pattern_set_filter(pattern, whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_matrix(pattern, &place);
        // Under an opaque background the shadow never shows: only the band around it is
        // painted, the part inside the bounds' straight edges left out.
        bool hidden
            = !p.shadowPath && node.kind != NodeKind::Shape && node.drawsBackground && p.backgroundColor->alpha() >= 1 && alpha >= 1;
        CGRect bounds = CGRectStandardize(p.bounds);
        double inset = effectiveCornerRadius(bounds, p.cornerRadius);
        double innerLeft = std::ceil(m.xx * (bounds.origin.x + inset) + m.x0);
        double innerTop = std::ceil(m.yy * (bounds.origin.y + inset) + m.y0);
        double innerRight = std::floor(m.xx * (bounds.origin.x + bounds.size.width - inset) + m.x0);
        double innerBottom = std::floor(m.yy * (bounds.origin.y + bounds.size.height - inset) + m.y0);
        if (hidden && innerRight > innerLeft && innerBottom > innerTop) {
            double left = std::floor(x), top = std::floor(y);
            double right = std::ceil(x + cairo_image_surface_get_width(mask->surface.get()));
            double bottom = std::ceil(y + cairo_image_surface_get_height(mask->surface.get()));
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
            cairo_restore(cr);
            return;
        }
    } else {
        owner.reset(cairo_pattern_create_for_surface(mask->surface.get()));
        pattern = owner.get();
        cairo_matrix_init_scale(&place, scale, scale);
        cairo_matrix_translate(&place, -corner.x, -corner.y);
        cairo_matrix_t shift;
        cairo_matrix_init_translate(&shift, mask->pad, mask->pad);
        cairo_matrix_multiply(&place, &place, &shift);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        // The mask's pixels in user space, which cairo must be able to map.
        cairo_matrix_t toUser = place;
        if (cairo_matrix_invert(&toUser) != CAIRO_STATUS_SUCCESS || !transformStaysInvertible(cr, toUser)) {
            cairo_restore(cr);
            return;
        }
    }
    cairo_pattern_set_matrix(pattern, &place);
    cairo_mask(cr, pattern);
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
