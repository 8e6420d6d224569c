#include <runtime/ClassBuilder.h>
#include <uikit/UIBlurEffect.h>

namespace {

struct BlurLook {
    double radius;
    double saturation;
};

// The backdrop of each style: the materials blur less the thinner they are; the classic
// styles and prominent blur strongly. All of them richen colours a little, as the platform's
// vibrancy does.
BlurLook lookOf(UIBlurEffectStyle style)
{
    switch (style) {
    case UIBlurEffectStyleSystemUltraThinMaterial:
        return { 15, 1.8 };
    case UIBlurEffectStyleSystemThinMaterial:
        return { 20, 1.8 };
    case UIBlurEffectStyleSystemMaterial:
        return { 25, 1.8 };
    case UIBlurEffectStyleSystemThickMaterial:
    case UIBlurEffectStyleSystemChromeMaterial:
        return { 30, 1.8 };
    default:
        return { 30, 1.8 };
    }
}

}

Class UIBlurEffect::staticClass()
{
    static Class cls = rt::ClassBuilder<UIBlurEffect>("UIBlurEffect", UIVisualEffect::staticClass())
                           .classMethod<&UIBlurEffect::effectWithStyle>("effectWithStyle:")
                           .build();
    return cls;
}

Ref<UIBlurEffect> UIBlurEffect::effectWithStyle(UIBlurEffectStyle style)
{
    Ref<UIBlurEffect> effect = make<UIBlurEffect>();
    effect->m_style = style;
    return effect;
}

double UIBlurEffect::blurRadius() const { return lookOf(m_style).radius; }

double UIBlurEffect::saturation() const { return lookOf(m_style).saturation; }
