#pragma once

// UIVisualEffectView shows a visual effect over what lies behind it: with a blur effect, its
// layer is a backdrop layer that blurs what is drawn under it (CABackdropLayer), clipped to the
// layer's rounded bounds when the view clips. Content goes into contentView, which fills the
// effect view and is drawn above the blur.
//
//     Ref<UIVisualEffectView> blur = make<UIVisualEffectView>()->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleProminent));
//     blur->layer()->setCornerRadius(150);
//     blur->setClipsToBounds(true);

#include <uikit/UIView.h>
#include <uikit/UIVisualEffect.h>

class CABackdropLayer;

class UIVisualEffectView : public UIView {
public:
    static Class staticClass();
    static Class layerClass();

    UIVisualEffectView();

    // UIView's init, typed for this class (the message is UIView's).
    Ref<UIVisualEffectView> init()
    {
        UIView::init();
        return this;
    }

    Ref<UIVisualEffectView> initWithEffect(Ref<UIVisualEffect>);

    UIVisualEffect* effect() const { return m_effect.get(); }
    // Null shows nothing but the content.
    void setEffect(Ref<UIVisualEffect>);
    UIView* contentView() const { return m_contentView.get(); }

    CABackdropLayer* backdropLayer() const;
    void layoutSubviews();

private:
    Ref<UIVisualEffect> m_effect;
    Ref<UIView> m_contentView;
};
