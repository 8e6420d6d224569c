/*
 * Shows an image through the view's backing layer, which gets the bitmap, the symbol name and, for
 * template images, a tint. A new image refreshes all three and asks for layout again, while a
 * change of tint or tint appearance recomputes the layer's tint alone. The image's size also
 * serves as the view's natural size.
 */
#include <quartz/CALayer.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UIImageView.h>

namespace {

// How a button's template image looks while the button is highlighted (darker) or disabled
// (faded), from the tint it would have otherwise.
Ref<CGColor> adjustedTint(const CGColor* tint, bool highlighted, bool disabled)
{
    const CGColorComponents& c = tint->components();
    // Disabled is tested first, so it wins if both flags are set. It scales only the alpha: 0.8
    // becomes 0.28, with the colour kept.
    if (disabled)
        return CGColorCreateSRGB(c.red, c.green, c.blue, c.alpha * 0.35);
    if (highlighted)
        return CGColorCreateSRGB(c.red * 0.7, c.green * 0.7, c.blue * 0.7, c.alpha);
    return CGColorCreate(c);
}

}

Class UIImageView::staticClass()
{
    static Class cls = rt::ClassBuilder<UIImageView>("UIImageView", UIView::staticClass())
                           .method<&UIImageView::initWithImage>("initWithImage:")
                           .method<&UIImageView::image>("image")
                           .method<&UIImageView::setImage>("setImage:")
                           .method<&UIImageView::intrinsicContentSize>("intrinsicContentSize")
                           .method<&UIImageView::sizeThatFits>("sizeThatFits:")
                           .method<&UIImageView::tintColorDidChange>("tintColorDidChange")
                           .build();
    return cls;
}

UIImageView::UIImageView()
{
    // Image views let touches through to what is behind them, as on the platform.
    setUserInteractionEnabled(false);
}

Ref<UIImageView> UIImageView::initWithImage(UIImage* image)
{
    UIView::init();
    setImage(image);
    // A null image leaves the frame that init gave.
    if (image)
        setFrame(CGRectMake(0, 0, image->size().width, image->size().height));
    return this;
}

void UIImageView::setImage(Ref<UIImage> image)
{
    // Compared by identity, so another object with the same picture still goes through a full
    // update.
    if (image == m_image)
        return;
    m_image = std::move(image);
    updateContents();
    invalidateIntrinsicContentSize();
}

void UIImageView::updateContents()
{
    CALayer* layer = this->layer();
    layer->setContents(m_image ? m_image->CGImage() : nullptr);
    layer->setContentsSymbol(m_image ? m_image->symbolName() : std::string());
    updateContentsTint();
}

void UIImageView::updateContentsTint()
{
    // Clearing matters when a template image gives way to a plain one or to none, since the layer
    // would otherwise keep the earlier tint.
    if (!m_image || !m_image->isTemplate()) {
        layer()->setContentsTintColor(nullptr);
        return;
    }
    const CGColor* tint = tintColor()->CGColor();
    Ref<CGColor> drawn = adjustedTint(tint, m_tintAppearance == TintAppearance::Dimmed, m_tintAppearance == TintAppearance::Disabled);
    layer()->setContentsTintColor(drawn);
}

void UIImageView::setTintAppearance(TintAppearance appearance)
{
    if (appearance == m_tintAppearance)
        return;
    m_tintAppearance = appearance;
    updateContentsTint();
}

void UIImageView::tintColorDidChange() { updateContentsTint(); }

CGSize UIImageView::intrinsicContentSize() const
{
    // Without an image there is no natural size, which differs from a size of zero.
    if (!m_image)
        return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
    return m_image->size();
}

CGSize UIImageView::sizeThatFits(CGSize size) const
{
    if (!m_image)
        return UIView::sizeThatFits(size);
    return m_image->size();
}
