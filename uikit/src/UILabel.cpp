/*
 * Displays a string by backing the view with a text layer and copying each property to it as it
 * changes. A change of text or font drops the cached measurement and invalidates the intrinsic
 * size, while colour and line break mode only touch the layer. The size is measured on demand and
 * kept until the next such change.
 */
#include <foundation/NSString.h>
#include <quartz/CATextLayer.h>
#include <runtime/ClassBuilder.h>
#include <uikit/UILabel.h>

Class UILabel::staticClass()
{
    static Class cls = rt::ClassBuilder<UILabel>("UILabel", UIView::staticClass())
                           .classMethod<&UILabel::layerClass>("layerClass")
                           .method<&UILabel::text>("text")
                           .method<&UILabel::setText>("setText:")
                           .method<&UILabel::font>("font")
                           .method<&UILabel::setFont>("setFont:")
                           .method<&UILabel::textColor>("textColor")
                           .method<&UILabel::setTextColor>("setTextColor:")
                           .method<&UILabel::textAlignment>("textAlignment")
                           .method<&UILabel::setTextAlignment>("setTextAlignment:")
                           .method<&UILabel::numberOfLines>("numberOfLines")
                           .method<&UILabel::setNumberOfLines>("setNumberOfLines:")
                           .method<&UILabel::lineBreakMode>("lineBreakMode")
                           .method<&UILabel::setLineBreakMode>("setLineBreakMode:")
                           .method<&UILabel::intrinsicContentSize>("intrinsicContentSize")
                           .method<&UILabel::sizeThatFits>("sizeThatFits:")
                           .method<&UILabel::accessibilityLabel>("accessibilityLabel")
                           .build();
    return cls;
}

// The UIView constructor asks for this class when it makes the layer, which is how textLayer()
// comes to find a text layer.
Class UILabel::layerClass() { return CATextLayer::staticClass(); }

namespace {

CATextLayerTruncationMode truncationModeFor(NSLineBreakMode mode)
{
    switch (mode) {
    case NSLineBreakByTruncatingHead:
        return CATextLayerTruncationMode::Start;
    case NSLineBreakByTruncatingMiddle:
        return CATextLayerTruncationMode::Middle;
    case NSLineBreakByTruncatingTail:
        return CATextLayerTruncationMode::End;
    case NSLineBreakByWordWrapping:
    case NSLineBreakByCharWrapping:
    case NSLineBreakByClipping:
        // The wrapping modes and clipping share one result: the layer is told not to truncate.
        break;
    }
    return CATextLayerTruncationMode::None;
}

}

UILabel::UILabel()
    : m_font(UIFont::systemFontOfSize(17))
    , m_textColor(UIColor::labelColor())
{
    setUserInteractionEnabled(false);
    // A label is read as its text unless it is given a label of its own.
    setIsAccessibilityElement(true);
    setAccessibilityTraits(UIAccessibilityTraitStaticText);
    // The layer is null here if a subclass's layerClass names something other than a text layer,
    // so each use of textLayer() checks it.
    if (CATextLayer* layer = textLayer()) {
        layer->setFont(m_font->fontDescription());
        layer->setForegroundColor(m_textColor->CGColor());
        layer->setTruncationMode(truncationModeFor(m_lineBreakMode));
    }
    // Not through the run time yet: a subclass is not made until this constructor is done.
    setIntrinsicSizeForLayout(CGSizeZero);
}

NSString* UILabel::accessibilityLabel() const
{
    // A label set explicitly wins; otherwise the text is read, which is null when none was set.
    if (NSString* own = UIView::accessibilityLabel())
        return own;
    return m_text.get();
}

CATextLayer* UILabel::textLayer() const { return objectCast<CATextLayer>(layer()); }

void UILabel::setText(NSString* text)
{
    // The label keeps its own copy, so a mutable string changed later does not change it.
    Ref<NSString> copy = text ? text->copy() : nullptr;
    // Compared by content, so setting an equal string again costs neither a measurement nor a
    // layout pass.
    if (ns::objectsEqual(copy.get(), m_text.get()))
        return;
    m_text = std::move(copy);
    textChanged();
}

void UILabel::setFont(Ref<UIFont> font)
{
    // A null font brings back the 17 point system font, so m_font is never null for the measuring
    // code.
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(17);
    if (CATextLayer* layer = textLayer())
        layer->setFont(m_font->fontDescription());
    textChanged();
}

// The measured size stays valid here, because measuring uses only the text and the font.
void UILabel::setLineBreakMode(NSLineBreakMode mode)
{
    m_lineBreakMode = mode;
    if (CATextLayer* layer = textLayer())
        layer->setTruncationMode(truncationModeFor(mode));
}

void UILabel::setTextColor(Ref<UIColor> color)
{
    // A null colour brings back the default label colour, as in the constructor.
    m_textColor = color ? std::move(color) : Ref<UIColor>(UIColor::labelColor());
    if (CATextLayer* layer = textLayer())
        layer->setForegroundColor(m_textColor->CGColor());
}

void UILabel::textChanged()
{
    // The cache goes before the invalidation, so that a size asked for from then on is measured
    // anew.
    m_measuredSize.reset();
    if (CATextLayer* layer = textLayer())
        layer->setString(m_text ? m_text->utf8() : std::string());
    invalidateIntrinsicContentSize();
}

CGSize UILabel::intrinsicContentSize() const
{
    // No text takes no room, as on the platform; otherwise the text's measured size.
    if (!m_text || m_text->utf8().empty())
        return CGSizeZero;
    // Filled in from a const method as a cache; textChanged() is what empties it.
    if (!m_measuredSize)
        m_measuredSize = quartz::measureText(m_text->utf8(), m_font->fontDescription());
    return *m_measuredSize;
}

// The offered size is ignored: the answer is the measured size even when that is wider than the
// room given.
CGSize UILabel::sizeThatFits(CGSize) const { return intrinsicContentSize(); }
