/*
 * Shows one image per control state in an image view made on first use, and places it within the
 * button's bounds. Changes of image go through updateAppearance, which gives the image view the
 * current state's image and a tint for disabled, highlighted or normal. layoutSubviews then works
 * out the frame from the edge insets, the image's size and the two content alignments. The image's
 * size is also the button's natural size.
 */
#include <runtime/ClassBuilder.h>
#include <uikit/UIButton.h>
#include <uikit/UIImage.h>
#include <uikit/UIImageView.h>

Class UIButton::staticClass()
{
    static Class cls = rt::ClassBuilder<UIButton>("UIButton", UIControl::staticClass())
                           .classMethod<&UIButton::buttonWithType>("buttonWithType:")
                           .method<&UIButton::buttonType>("buttonType")
                           .method<&UIButton::setImage>("setImage:forState:")
                           .method<&UIButton::imageForState>("imageForState:")
                           .method<&UIButton::currentImage>("currentImage")
                           .method<&UIButton::imageView>("imageView")
                           .method<&UIButton::imageEdgeInsets>("imageEdgeInsets")
                           .method<&UIButton::setImageEdgeInsets>("setImageEdgeInsets:")
                           .method<&UIButton::intrinsicContentSize>("intrinsicContentSize")
                           .method<&UIButton::layoutSubviews>("layoutSubviews")
                           .build();
    return cls;
}

UIButton::UIButton()
{
    // A button is read as one element, a button; its label is for its owner to give, as it has
    // no title here.
    setIsAccessibilityElement(true);
    setAccessibilityTraits(UIAccessibilityTraitButton);
}

UIButton::~UIButton() = default;

Ref<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    Ref<UIButton> button = make<UIButton>();
    button->init();
    button->m_buttonType = type;
    return button;
}

UIImageView* UIButton::imageView() const
{
    // Made on demand even from const callers, hence the const_cast. m_imageView must be set before
    // updateAppearance runs, as that calls imageView() again and would otherwise make another view
    // without end.
    if (!m_imageView) {
        auto* self = const_cast<UIButton*>(this);
        m_imageView = make<UIImageView>();
        m_imageView->init();
        self->addSubview(m_imageView);
        self->updateAppearance();
    }
    return m_imageView.get();
}

void UIButton::setImage(Ref<UIImage> image, UIControlState state)
{
    // A null image removes the state's entry, so that state goes back to showing the normal image.
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    updateAppearance();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

UIImage* UIButton::imageForState(UIControlState state) const
{
    // The lookup is by the exact state value: a combination such as highlighted and selected
    // together does not try its single flags but goes straight to the normal image.
    auto found = m_images.find(state);
    if (found != m_images.end())
        return found->second.get();
    // A state without an image of its own shows the normal one.
    found = m_images.find(UIControlStateNormal);
    return found != m_images.end() ? found->second.get() : nullptr;
}

UIImage* UIButton::currentImage() const { return imageForState(state()); }

void UIButton::setImageEdgeInsets(UIEdgeInsets insets)
{
    m_imageEdgeInsets = insets;
    // The insets move the image but are no part of intrinsicContentSize, so a new layout is
    // enough.
    setNeedsLayout();
}

CGSize UIButton::intrinsicContentSize() const
{
    UIImage* image = currentImage();
    if (!image)
        return CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric);
    return image->size();
}

void UIButton::updateAppearance()
{
    UIImageView* view = imageView();
    view->setImage(currentImage());
    // Disabled is tested first, so a button both disabled and highlighted gets the disabled tint.
    if (!isEnabled())
        view->setTintAppearance(UIImageView::TintAppearance::Disabled);
    else if (isHighlighted())
        view->setTintAppearance(UIImageView::TintAppearance::Dimmed);
    else
        view->setTintAppearance(UIImageView::TintAppearance::Normal);
}

void UIButton::layoutSubviews()
{
    UIControl::layoutSubviews();
    UIImageView* view = imageView();
    CGRect content = UIEdgeInsetsInsetRect(bounds(), m_imageEdgeInsets);
    UIImage* image = currentImage();
    // Without an image the natural size is zero, so an axis that does not fill collapses to
    // nothing.
    CGSize natural = image ? image->size() : CGSizeZero;

    // Each axis either fills the inset bounds or holds the image's own size, placed by the
    // alignment.
    CGFloat x = content.origin.x;
    CGFloat width = content.size.width;
    // With bounds 100 wide and insets of 10 left and right, the content runs from 10 to 90. An
    // image 20 wide then starts at 10 for Left, at 70 for Right and at 40 in the centre, while
    // Fill stretches it to 80. Alignments not named here are centred.
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignmentFill:
        break;
    case UIControlContentHorizontalAlignmentLeft:
        width = natural.width;
        break;
    case UIControlContentHorizontalAlignmentRight:
        width = natural.width;
        x = CGRectGetMaxX(content) - width;
        break;
    default:
        width = natural.width;
        x = CGRectGetMidX(content) - width / 2;
        break;
    }
    CGFloat y = content.origin.y;
    CGFloat height = content.size.height;
    // The same rule downwards: content from 5 to 35 and an image 10 high give y = 5 for Top, 25
    // for Bottom and 15 in the centre.
    switch (contentVerticalAlignment()) {
    case UIControlContentVerticalAlignmentFill:
        break;
    case UIControlContentVerticalAlignmentTop:
        height = natural.height;
        break;
    case UIControlContentVerticalAlignmentBottom:
        height = natural.height;
        y = CGRectGetMaxY(content) - height;
        break;
    default:
        height = natural.height;
        y = CGRectGetMidY(content) - height / 2;
        break;
    }
    view->setFrame(CGRectMake(x, y, width, height));
}
