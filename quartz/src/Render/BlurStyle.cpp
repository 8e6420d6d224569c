#include <quartz/Render/BlurStyle.h>

#include <iterator>

namespace quartz {

namespace {

    constexpr CGColorComponents white(double alpha) { return { 1, 1, 1, alpha }; }
    constexpr CGColorComponents grey(double level, double alpha) { return { level, level, level, alpha }; }

    // Chosen by eye against pictures of the phone: the older styles lighten or darken the
    // backdrop evenly; the materials are blurred as much but tinted less the thinner they are,
    // and raise the saturation so that colours behind them still read.
    constexpr BlurStyleSettings styles[] = {
        { 20, 1.8, white(0.78) }, // 0 extra light
        { 20, 1.8, white(0.3) }, // 1 light
        { 20, 1.8, grey(0.11, 0.73) }, // 2 dark
        { 20, 1.8, grey(0.05, 0.82) }, // 3 extra dark
        { 20, 1.8, white(0.3) }, // 4 regular
        { 30, 1.3, white(0.7) }, // 5 prominent
        { 20, 1.6, white(0.35) }, // 6 ultra-thin material
        { 20, 1.6, white(0.5) }, // 7 thin material
        { 20, 1.6, white(0.62) }, // 8 material
        { 20, 1.6, white(0.76) }, // 9 thick material
        { 20, 1.6, grey(0.97, 0.72) }, // 10 chrome material
    };
    // The regular and prominent styles in the dark appearance: the same blur and translucency
    // over a dark tint.
    constexpr BlurStyleSettings darkRegular { 20, 1.8, grey(0.11, 0.3) };
    constexpr BlurStyleSettings darkProminent { 30, 1.3, grey(0.11, 0.7) };
    constexpr BlurStyleSettings darkMaterials[] = {
        { 20, 1.6, grey(0.1, 0.35) }, // 16 ultra-thin material, dark
        { 20, 1.6, grey(0.1, 0.5) }, // 17 thin material, dark
        { 20, 1.6, grey(0.12, 0.62) }, // 18 material, dark
        { 20, 1.6, grey(0.12, 0.76) }, // 19 thick material, dark
        { 20, 1.6, grey(0.15, 0.72) }, // 20 chrome material, dark
    };

}

std::optional<BlurStyleSettings> blurStyleSettings(long style)
{
    if (style >= 0 && style < static_cast<long>(std::size(styles)))
        return styles[style];
    // The light forms of the materials look as the materials do in the light appearance.
    if (style >= 11 && style <= 15)
        return styles[style - 5];
    if (style >= 16 && style <= 20)
        return darkMaterials[style - 16];
    return std::nullopt;
}

std::optional<BlurStyleSettings> blurStyleSettings(long style, Appearance appearance)
{
    if (appearance == Appearance::Light)
        return blurStyleSettings(style);
    // The fixed light and dark styles and the materials' light and dark forms do not adapt.
    if (style == 4)
        return darkRegular;
    if (style == 5)
        return darkProminent;
    if (style >= 6 && style <= 10)
        return darkMaterials[style - 6];
    return blurStyleSettings(style);
}

}
