#pragma once

// UIImageView shows one image, through its layer's contents: a bitmap as the layer's contents
// image, a system symbol as the layer's symbol name, placed by the content mode (stretched to
// fill by default, aspect fit, aspect fill or centred). A template image is filled with the
// view's tint colour. Its natural size, for layout, is the image's size.
//
//     Ref<UIImageView> icon = make<UIImageView>()->init();
//     icon->setImage(UIImage::systemImageNamed(NS("xmark")));
//     icon->setContentMode(UIViewContentModeScaleAspectFit);

#include <uikit/UIImage.h>
#include <uikit/UIView.h>

class UIButton;

class UIImageView : public UIView {
public:
    static Class staticClass();

    UIImageView();

    // UIView's init, typed for this class (the message is UIView's).
    Ref<UIImageView> init()
    {
        UIView::init();
        return this;
    }

    // Shows the image, with a frame of the image's size at the origin.
    Ref<UIImageView> initWithImage(UIImage*);

    UIImage* image() const { return m_image.get(); }
    void setImage(Ref<UIImage>);

    // The image's size; no intrinsic size without an image.
    CGSize intrinsicContentSize() const;
    CGSize sizeThatFits(CGSize) const;
    void tintColorDidChange();

private:
    friend class UIButton;
    // How a button that shows this view wants its template drawn.
    enum class TintAppearance { Normal, Dimmed, Disabled };
    void setTintAppearance(TintAppearance);
    void updateContents();
    void updateContentsTint();

    Ref<UIImage> m_image;
    TintAppearance m_tintAppearance { TintAppearance::Normal };
};
