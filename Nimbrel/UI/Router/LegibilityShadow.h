#pragma once

// The soft dark shadow that keeps the router's white marks (the button symbols and the
// selection ring) readable over any content, as the home screen keeps its white labels
// readable over any wallpaper: white on the light material has nothing to stand on over white
// content. The shadow hugs the mark's own shape and stays close to it.

#include <quartz/CALayer.h>
#include <quartz/CGPath.h>
#include <uikit/UIColor.h>

namespace nimbrel {

inline constexpr double legibilityShadowOpacity = 1;
inline constexpr double legibilityShadowRadius = 2;
// A thin mark's own shadow is faint at its edges, as the blur spreads it over more area than the
// mark covers: the shadow's shape is the mark widened by this much on each side, so the band
// just outside the outline darkens enough over white content.
inline constexpr double legibilityShadowSpread = 1.5;
// A symbol's glyph is thinner still and its shape is not a path the extension can widen: a second,
// wider and fainter shadow of the symbol's square lies under it, as a soft halo.
inline constexpr double legibilityHaloOpacity = 0.4;
inline constexpr double legibilityHaloRadius = 5;

inline void addLegibilityShadow(CALayer* layer)
{
    if (!layer)
        return;
    layer->setShadowColor(UIColor::blackColor()->CGColor());
    layer->setShadowOpacity(legibilityShadowOpacity);
    layer->setShadowRadius(legibilityShadowRadius);
    layer->setShadowOffset(CGSizeMake(0, 0));
}

// The halo under a symbol drawn in `square` of `layer`'s coordinates: the layer draws nothing
// else, its shadow is the square's rounded shape.
inline void addLegibilityHalo(CALayer* layer, CGRect square)
{
    if (!layer)
        return;
    Ref<CGPath> shape = CGPathCreateWithRoundedRect(square, square.size.width / 3, square.size.height / 3, nullptr);
    layer->setShadowPath(shape);
    layer->setShadowColor(UIColor::blackColor()->CGColor());
    layer->setShadowOpacity(legibilityHaloOpacity);
    layer->setShadowRadius(legibilityHaloRadius);
    layer->setShadowOffset(CGSizeMake(0, 0));
}

}
