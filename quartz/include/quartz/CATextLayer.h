#pragma once

// A layer that draws one line of text: its string in its font and colour, on top of what any
// layer draws. Labels draw through one. The text starts at the left edge of the bounds and is
// centred vertically in them, as a label sets its text; what runs past the bounds is drawn
// unless the layer masks to its bounds, or, with a truncation mode, cut to fit the width with
// an ellipsis.
//
//     Ref<CATextLayer> text = CATextLayer::layer();
//     text->setString("com.example.mail");
//     text->setFont({ .pointSize = 16 });
//     text->setForegroundColor(CGColorCreateSRGB(0.5, 0.5, 0.5, 1));
//
// The text's properties are not animated.

#include <quartz/CALayer.h>
#include <quartz/TextMeasure.h>

#include <string>

// Where a line too wide for the layer's bounds loses its characters for an ellipsis. With None
// the whole line is set, running past the bounds.
enum class CATextLayerTruncationMode {
    None,
    Start,
    Middle,
    End,
};

class CATextLayer : public CALayer {
public:
    static Class staticClass();
    static Ref<CATextLayer> layer();

    CATextLayer() = default;

    const std::string& string() const { return m_string; }
    void setString(std::string utf8) { assignDrawn(m_string, std::move(utf8)); }
    const quartz::FontDescription& font() const { return m_font; }
    void setFont(quartz::FontDescription font) { assignDrawn(m_font, std::move(font)); }
    // Null draws nothing; the default is opaque black.
    CGColor* foregroundColor() const { return m_foregroundColor.get(); }
    void setForegroundColor(Ref<CGColor> color) { assignDrawn(m_foregroundColor, std::move(color)); }
    CATextLayerTruncationMode truncationMode() const { return m_truncationMode; }
    void setTruncationMode(CATextLayerTruncationMode mode) { assignDrawn(m_truncationMode, mode); }

    // The line as the renderer sets it in the layer's bounds now: the characters it shows
    // ("…" where it cut some) and its logical size, the height of the faces it is set in.
    struct DrawnLine {
        std::string text;
        CGSize size;
    };
    DrawnLine drawnLine() const;

private:
    std::string m_string;
    quartz::FontDescription m_font;
    Ref<CGColor> m_foregroundColor { CGColorCreateSRGB(0, 0, 0, 1) };
    CATextLayerTruncationMode m_truncationMode { CATextLayerTruncationMode::None };
};
