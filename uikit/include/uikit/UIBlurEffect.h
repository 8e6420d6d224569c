#pragma once

// UIBlurEffect blurs what lies behind a visual effect view, in one of the platform's styles,
// numbered as the platform numbers them. What each style does to the backdrop (its blur
// radius, saturation and tint, in the light appearance) is quartz's (quartz/Render/BlurStyle.h),
// shared with the renderer:
//
//     Ref<UIBlurEffect> prominent = UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent);
//     Ref<UIVisualEffectView> blur = make<UIVisualEffectView>()->initWithEffect(prominent);

#include <uikit/UIVisualEffect.h>

enum UIBlurEffectStyle : NSInteger {
    UIBlurEffectStyleExtraLight = 0,
    UIBlurEffectStyleLight = 1,
    UIBlurEffectStyleDark = 2,
    UIBlurEffectStyleRegular = 4,
    UIBlurEffectStyleProminent = 5,
    UIBlurEffectStyleSystemUltraThinMaterial = 6,
    UIBlurEffectStyleSystemThinMaterial = 7,
    UIBlurEffectStyleSystemMaterial = 8,
    UIBlurEffectStyleSystemThickMaterial = 9,
    UIBlurEffectStyleSystemChromeMaterial = 10,
};

class UIBlurEffect : public UIVisualEffect {
public:
    static Class staticClass();

    UIBlurEffect() = default;

    static Ref<UIBlurEffect> effectWithStyle(UIBlurEffectStyle);

    UIBlurEffectStyle style() const { return m_style; }
    // The backdrop's blur radius in points and its saturation for this style; 0 and 1 for a
    // number that is no style.
    double blurRadius() const;
    double saturation() const;

private:
    UIBlurEffectStyle m_style { UIBlurEffectStyleRegular };
};
