#pragma once

// A layer that draws one line of text: its string in its font and colour, on top of what any
// layer draws. Labels draw through one. The text starts at the left edge of the bounds and is
// centred vertically in them, as a label sets its text; what runs past the bounds is drawn
// unless the layer masks to its bounds.
//
//     Ref<CATextLayer> text = CATextLayer::layer();
//     text->setString("com.example.mail");
//     text->setFont({ .pointSize = 16 });
//     text->setForegroundColor(grey);
//
// The text's properties are not animated.

#include <quartz/CALayer.h>
#include <quartz/TextMeasure.h>

#include <string>

class CATextLayer : public CALayer {
public:
    static Class staticClass();
    static Ref<CATextLayer> layer();

    CATextLayer() = default;

    const std::string& string() const { return m_string; }
    void setString(std::string utf8) { m_string = std::move(utf8); }
    const quartz::FontDescription& font() const { return m_font; }
    void setFont(quartz::FontDescription font) { m_font = std::move(font); }
    // Null draws nothing; the default is opaque black.
    CGColor* foregroundColor() const { return m_foregroundColor.get(); }
    void setForegroundColor(CGColor* color) { m_foregroundColor = color; }

private:
    std::string m_string;
    quartz::FontDescription m_font;
    Ref<CGColor> m_foregroundColor { CGColorCreateSRGB(0, 0, 0, 1) };
};
