#pragma once

// UILabel shows one line of text in a font and colour. Its layer is a CATextLayer, which sets
// the text from the left edge of the bounds, centred vertically. Its natural size is the
// measured size of its text (nothing for no text), so layout sizes a label that nothing else
// sizes to fit its text. A label narrower than its text cuts it to fit by its line break mode:
// at the tail, with an ellipsis, unless told otherwise, as on the platform.
//
//     Ref<UILabel> name = make<UILabel>()->init();
//     name->setFont(UIFont::systemFontOfSize(22));
//     name->setText(NS("Mail"));

#include <uikit/UIFont.h>
#include <uikit/UIView.h>

#include <optional>

class CATextLayer;
class NSString;

enum NSTextAlignment : NSInteger {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
};

// The platform's numbering. A label shows one line, so the wrapping modes set the whole line
// and clip nothing, as clipping does.
enum NSLineBreakMode : NSInteger {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping = 1,
    NSLineBreakByClipping = 2,
    NSLineBreakByTruncatingHead = 3,
    NSLineBreakByTruncatingTail = 4,
    NSLineBreakByTruncatingMiddle = 5,
};

class UILabel : public UIView {
public:
    static Class staticClass();
    static Class layerClass();

    UILabel();

    // UIView's init, typed for this class (the message is UIView's).
    Ref<UILabel> init()
    {
        UIView::init();
        return this;
    }

    NSString* text() const { return m_text.get(); }
    void setText(NSString*);
    // The system font of 17 points unless set; null puts that back.
    UIFont* font() const { return m_font.get(); }
    void setFont(Ref<UIFont>);
    // The label colour unless set; null puts that back.
    UIColor* textColor() const { return m_textColor.get(); }
    void setTextColor(Ref<UIColor>);
    // Kept for the platform's sake; the text layer sets every line from the left.
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment) { m_textAlignment = alignment; }
    NSInteger numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(NSInteger lines) { m_numberOfLines = lines; }
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode);

    CGSize intrinsicContentSize() const;
    CGSize sizeThatFits(CGSize) const;
    // The label given to it, else its text.
    NSString* accessibilityLabel() const;

    CATextLayer* textLayer() const;

private:
    void textChanged();

    Ref<NSString> m_text;
    Ref<UIFont> m_font;
    Ref<UIColor> m_textColor;
    NSTextAlignment m_textAlignment { NSTextAlignmentLeft };
    NSInteger m_numberOfLines { 1 };
    NSLineBreakMode m_lineBreakMode { NSLineBreakByTruncatingTail };
    // The measured size of the text in the font, until either changes: layout, stack views and
    // their owners ask for it far more often than the text changes, and each measure lays the
    // text out anew.
    mutable std::optional<CGSize> m_measuredSize;
};
