#pragma once

// The view toolkit's blur styles (its UIBlurEffectStyle numbers) as backdrop settings: how far
// the backdrop is blurred, how its saturation changes, and the tint laid over it, in the light
// appearance.
//
//     quartz::BlurStyleSettings prominent = *quartz::blurStyleSettings(5);
//     Ref<CABackdropLayer> backdrop = CABackdropLayer::layer();
//     backdrop->setStyle(5); // the same settings, applied to a backdrop layer
//
// The numbers: 0 extra light, 1 light, 2 dark, 3 extra dark, 4 regular, 5 prominent, 6 to 10
// the system materials from ultra-thin to chrome, 11 to 15 the same in their light forms, 16
// to 20 in their dark forms. Regular, prominent and the system materials adapt to the
// appearance; the others look the same in both.

#include <quartz/Appearance.h>
#include <quartz/CGColor.h>

#include <optional>

namespace quartz {

struct BlurStyleSettings {
    // The blur's standard deviation, in points.
    double radius;
    double saturation;
    CGColorComponents tint;
};

// Nothing for a number that is no style.
std::optional<BlurStyleSettings> blurStyleSettings(long style);
// The style as it looks in that appearance.
std::optional<BlurStyleSettings> blurStyleSettings(long style, Appearance);

}
