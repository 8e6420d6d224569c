#pragma once

// UIFont is a font at a size and weight. The system font is Inter here (quartz's text measuring
// and drawing set text in it), at absolute sizes in points:
//
//     Ref<UIFont> counter = UIFont::systemFontOfSize(14, UIFontWeightSemibold);
//     counter->pointSize(); // 14

#include <foundation/NSObject.h>
#include <quartz/TextMeasure.h>

using UIFontWeight = double;
inline constexpr UIFontWeight UIFontWeightUltraLight = quartz::FontWeight::UltraLight;
inline constexpr UIFontWeight UIFontWeightThin = quartz::FontWeight::Thin;
inline constexpr UIFontWeight UIFontWeightLight = quartz::FontWeight::Light;
inline constexpr UIFontWeight UIFontWeightRegular = quartz::FontWeight::Regular;
inline constexpr UIFontWeight UIFontWeightMedium = quartz::FontWeight::Medium;
inline constexpr UIFontWeight UIFontWeightSemibold = quartz::FontWeight::Semibold;
inline constexpr UIFontWeight UIFontWeightBold = quartz::FontWeight::Bold;
inline constexpr UIFontWeight UIFontWeightHeavy = quartz::FontWeight::Heavy;
inline constexpr UIFontWeight UIFontWeightBlack = quartz::FontWeight::Black;

class UIFont : public NSObject {
public:
    static Class staticClass();

    UIFont() = default;
    explicit UIFont(quartz::FontDescription);

    static Ref<UIFont> systemFontOfSize(double size);
    static Ref<UIFont> systemFontOfSize(double size, UIFontWeight weight);
    static Ref<UIFont> boldSystemFontOfSize(double size);

    double pointSize() const { return m_description.pointSize; }
    UIFontWeight weight() const { return m_description.weight; }
    Ref<NSString> familyName() const;
    // The height of one line of text in the font.
    double lineHeight() const;
    const quartz::FontDescription& fontDescription() const { return m_description; }

    bool isEqual(Object*) const override;
    NSUInteger hash() const override;

private:
    quartz::FontDescription m_description;
};
