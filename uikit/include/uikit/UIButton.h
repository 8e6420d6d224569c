#pragma once

// UIButton is a control that shows an image for its state. Its image view is placed in
// layoutSubviews: with both content alignments set to fill, it covers the bounds less the image
// edge insets; otherwise it has the image's size, placed by the alignments inside the inset
// bounds. A template image is filled with the tint colour, dimmed while the button is
// highlighted and greyed while it is disabled.
//
//     Ref<UIButton> close = UIButton::buttonWithType(UIButtonTypeCustom);
//     close->setImage(UIImage::systemImageNamed(NS("xmark")), UIControlStateNormal);
//     close->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentFill);
//     close->setContentVerticalAlignment(UIControlContentVerticalAlignmentFill);
//     close->setImageEdgeInsets(UIEdgeInsetsMake(10, 10, 10, 10));
//     close->setTintColor(UIColor::whiteColor());

#include <uikit/UIControl.h>

#include <map>

class UIImage;
class UIImageView;

enum UIButtonType : NSInteger {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1,
};

class UIButton : public UIControl {
public:
    static Class staticClass();

    UIButton();
    ~UIButton() override;

    // UIView's init, typed for this class (the message is UIView's).
    Ref<UIButton> init()
    {
        UIView::init();
        return this;
    }

    static Ref<UIButton> buttonWithType(UIButtonType);
    UIButtonType buttonType() const { return m_buttonType; }

    // The image for a state; a state with none shows the normal state's image.
    void setImage(Ref<UIImage>, UIControlState);
    UIImage* imageForState(UIControlState) const;
    UIImage* currentImage() const;
    // Made on first use.
    UIImageView* imageView() const;

    UIEdgeInsets imageEdgeInsets() const { return m_imageEdgeInsets; }
    void setImageEdgeInsets(UIEdgeInsets);

    // The image's size plus nothing else: no title or content insets here.
    CGSize intrinsicContentSize() const;
    void layoutSubviews();

protected:
    void controlStateDidChange() override { updateAppearance(); }

private:
    void updateAppearance();

    UIButtonType m_buttonType { UIButtonTypeCustom };
    std::map<UIControlState, Ref<UIImage>> m_images;
    mutable Ref<UIImageView> m_imageView;
    UIEdgeInsets m_imageEdgeInsets;
};
