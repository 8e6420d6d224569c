/*
 * Shows a blur of what lies behind the view, with a content view on top that fills it. The blur is
 * done by the view's own layer, a backdrop layer chosen through layerClass(); setEffect() passes
 * the effect's style on to it, or resets it to plain. Layout keeps the content view at the size of
 * the bounds.
 */
#include <quartz/CABackdropLayer.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIBlurEffect.h>
#include <uikit/UIVisualEffectView.h>

Class UIVisualEffectView::staticClass()
{
    static Class cls = rt::ClassBuilder<UIVisualEffectView>("UIVisualEffectView", UIView::staticClass())
                           .classMethod<&UIVisualEffectView::layerClass>("layerClass")
                           .method<&UIVisualEffectView::initWithEffect>("initWithEffect:")
                           .method<&UIVisualEffectView::effect>("effect")
                           .method<&UIVisualEffectView::setEffect>("setEffect:")
                           .method<&UIVisualEffectView::contentView>("contentView")
                           .method<&UIVisualEffectView::layoutSubviews>("layoutSubviews")
                           .build();
    return cls;
}

Class UIVisualEffectView::layerClass() { return CABackdropLayer::staticClass(); }

UIVisualEffectView::UIVisualEffectView()
    : m_contentView(make<UIView>())
{
    addSubview(m_contentView);
}

Ref<UIVisualEffectView> UIVisualEffectView::initWithEffect(Ref<UIVisualEffect> effect)
{
    UIView::init();
    setEffect(std::move(effect));
    return this;
}

CABackdropLayer* UIVisualEffectView::backdropLayer() const { return objectCast<CABackdropLayer>(layer()); }

void UIVisualEffectView::setEffect(Ref<UIVisualEffect> effect)
{
    // Stored before the layer is looked at, so effect() reports it even when there is no backdrop
    // layer or the style is unknown.
    m_effect = effect;
    CABackdropLayer* backdrop = backdropLayer();
    if (!backdrop)
        return;
    // The style's radius, saturation and tint, as the renderer draws them.
    UIBlurEffect* blur = objectCast<UIBlurEffect>(effect.get());
    if (blur && backdrop->setStyle(blur->style()))
        return;
    // No effect (or no style by that number): the backdrop shows what is behind it as it is.
    backdrop->setBlurRadius(0);
    // 1 leaves colors as they are; 0 would turn them gray.
    backdrop->setSaturation(1);
    backdrop->setTintColor(nullptr);
}

void UIVisualEffectView::layoutSubviews()
{
    UIView::layoutSubviews();
    // bounds() and not frame(), as the content view is placed in this view's own coordinates.
    m_contentView->setFrame(bounds());
}
