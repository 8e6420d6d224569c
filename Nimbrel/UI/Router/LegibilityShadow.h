#pragma once

// The soft dark shadow that keeps the router's white marks (the button symbols and the
// selection ring) readable over any content, as the home screen keeps its white labels
// readable over any wallpaper: white on the light material has nothing to stand on over white
// content. The shadow hugs the mark's own shape and stays close to it.

#include <quartz/CALayer.h>
#include <uikit/UIColor.h>

namespace nimbrel {

inline constexpr double legibilityShadowOpacity = 1;
inline constexpr double legibilityShadowRadius = 2;

inline void addLegibilityShadow(CALayer* layer)
{
    if (!layer)
        return;
    layer->setShadowColor(UIColor::blackColor()->CGColor());
    layer->setShadowOpacity(legibilityShadowOpacity);
    layer->setShadowRadius(legibilityShadowRadius);
    layer->setShadowOffset(CGSizeMake(0, 0));
}

}
