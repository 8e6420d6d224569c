#include <quartz/Render/BlurStyle.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIBlurEffect.h>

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

// The backdrop settings are quartz's, shared with the renderer that draws them; a number that
// is no style blurs nothing.
double UIBlurEffect::blurRadius() const
{
    std::optional<quartz::BlurStyleSettings> settings = quartz::blurStyleSettings(m_style);
    return settings ? settings->radius : 0;
}

double UIBlurEffect::saturation() const
{
    std::optional<quartz::BlurStyleSettings> settings = quartz::blurStyleSettings(m_style);
    return settings ? settings->saturation : 1;
}
