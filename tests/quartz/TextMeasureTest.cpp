#include <quartz/TextMeasure.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using quartz::FontDescription;
namespace FontWeight = quartz::FontWeight;

TEST(TextMeasure, SetsTextInInter)
{
    for (double weight : { FontWeight::Regular, FontWeight::Semibold, FontWeight::Bold }) {
        SCOPED_TRACE(weight);
        EXPECT_EQ(quartz::resolvedFontFamily({ .pointSize = 14, .weight = weight }), "Inter");
    }
}

TEST(TextMeasure, SizesScaleExactlyWithTheFontSize)
{
    // No hinting and no rounding of glyph positions: at ten times the size the same text is
    // ten times as wide and as tall.
    for (const char* text : { "Mail", "com.apple.mobilemail", "3" }) {
        SCOPED_TRACE(text);
        CGSize small = quartz::measureText(text, { .pointSize = 10 });
        CGSize large = quartz::measureText(text, { .pointSize = 100 });
        // Stops this test before the divisions below, which need a width and height that are not
        // zero.
        ASSERT_GT(small.width, 0);
        EXPECT_NEAR(large.width / small.width, 10, 0.01);
        EXPECT_NEAR(large.height / small.height, 10, 0.01);
    }
}

TEST(TextMeasure, OneLineIsAsTallAsTheFontsLineWhateverTheText)
{
    FontDescription font { .pointSize = 17 };
    double height = quartz::measureText("x", font).height;
    EXPECT_EQ(quartz::measureText("Ágjy", font).height, height);
    EXPECT_EQ(quartz::measureText("", font).height, height);
    EXPECT_EQ(quartz::measureText("", font).width, 0);
    // Inter's line (ascender plus descender) is a little over 1.2 em.
    EXPECT_GT(height, 17 * 1.15);
    // At 17 points the two bounds are 19.55 and 22.1.
    EXPECT_LT(height, 17 * 1.3);
}

TEST(TextMeasure, StaysOnOneLineAndGrowsWithTheText)
{
    FontDescription font { .pointSize = 14 };
    CGSize word = quartz::measureText("Music", font);
    CGSize twice = quartz::measureText("Music Music", font);
    // Strictly greater, because two words alone would give exactly twice the width and the space
    // has to add to it.
    EXPECT_GT(twice.width, 2 * word.width) << "the two words and the space between them";
    EXPECT_EQ(quartz::measureText("Music\nMusic", font).height, word.height) << "a line break does not make a second line";
}

TEST(TextMeasure, HeavierWeightsSetWider)
{
    // Starting from 0 makes the first, thinnest weight prove that it has a width at all.
    double previous = 0;
    for (double weight : { FontWeight::Thin, FontWeight::Regular, FontWeight::Semibold, FontWeight::Black }) {
        SCOPED_TRACE(weight);
        double width = quartz::measureText("Messages", { .pointSize = 14, .weight = weight }).width;
        EXPECT_GT(width, previous);
        previous = width;
    }
}

TEST(TextMeasure, ATextMeasuredAgainHasTheSameSizeInItsOwnFont)
{
    // More texts than are kept come between a text's first measure and its second, each in
    // three fonts; the second measure gives the first one's size exactly, and a font never
    // gets another font's size for the same text.
    const FontDescription fonts[] = { { .pointSize = 14 }, { .pointSize = 14, .weight = FontWeight::Bold }, { .pointSize = 15 } };
    std::vector<CGSize> first;
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t index = 0;
        for (int i = 0; i < 300; ++i) {
            std::string text = "App " + std::to_string(i);
            for (const FontDescription& font : fonts) {
                CGSize size = quartz::measureText(text, font);
                if (pass == 0) {
                    first.push_back(size);
                    continue;
                }
                SCOPED_TRACE(text);
                EXPECT_EQ(size.width, first[index].width);
                EXPECT_EQ(size.height, first[index].height);
                ++index;
            }
        }
    }
    CGSize regular = quartz::measureText("App 7", fonts[0]);
    EXPECT_LT(regular.width, quartz::measureText("App 7", fonts[1]).width);
    EXPECT_LT(regular.width, quartz::measureText("App 7", fonts[2]).width);
}

TEST(TextMeasure, ReplacesBytesThatAreNotUTF8)
{
    FontDescription font { .pointSize = 14 };
    // The explicit length of 3 counts the stray byte as part of the text.
    CGSize broken = quartz::measureText(std::string_view("ab\xff", 3), font);
    EXPECT_GT(broken.width, quartz::measureText("ab", font).width) << "the stray byte is drawn as a replacement character";
}

// The named weights, lightest first, stand for 100 to 900 in steps of a hundred, so that
// regular is the font's normal weight (400) and bold its bold (700). Between two names the
// weight is interpolated; beyond the ends, and for what is not a number, it keeps to the range.
TEST(FontWeights, NamedWeightsStandForTheHundredsInOrder)
{
    const double named[] = { FontWeight::UltraLight, FontWeight::Thin, FontWeight::Light, FontWeight::Regular, FontWeight::Medium,
        FontWeight::Semibold, FontWeight::Bold, FontWeight::Heavy, FontWeight::Black };
    for (std::size_t i = 0; i < std::size(named); ++i) {
        SCOPED_TRACE(named[i]);
        EXPECT_EQ(quartz::numericFontWeight(named[i]), static_cast<int>(100 * (i + 1)));
    }
    struct Case {
        const char* name;
        double weight;
        int numeric;
    } cases[] = {
        { "halfway between regular and medium", (FontWeight::Regular + FontWeight::Medium) / 2, 450 },
        { "lighter than the lightest", FontWeight::UltraLight - 1, 100 },
        { "heavier than the heaviest", FontWeight::Black + 1, 900 },
        { "not a number", std::nan(""), 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quartz::numericFontWeight(c.weight), c.numeric);
    }
}

}
