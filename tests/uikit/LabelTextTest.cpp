// Labels and the text they draw: a label that layout sizes to its own text draws all of it,
// whatever the numbers the solver comes back with; text in any script is set in real glyphs,
// through fontconfig's fallback behind Inter, and measured as it is drawn; a label too narrow
// for its text cuts it at its tail without breaking a grapheme cluster.

#include "UIKitTestSupport.h"

#include <runtime/MsgSend.h>
#include <uikit/Graphics/UIGraphics.h>

#include <algorithm>
#include <string>

namespace {

using namespace uikit_test;

const char* const family = "\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
const std::string familyName = std::string(family) + " Family Calendar";
const std::string japaneseName = "日本語のアプリ";

struct FontCase {
    const char* name;
    double size;
    UIFontWeight weight;
};

// The stack counter's font, the card's name and bundle identifier fonts, and a spread of sizes
// and weights around them.
const FontCase fonts[] = {
    { "Counter14Semibold", 14, UIFontWeightSemibold },
    { "Caption11", 11, UIFontWeightRegular },
    { "Body17", 17, UIFontWeightRegular },
    { "Name22Bold", 22, UIFontWeightBold },
    { "Title34Bold", 34, UIFontWeightBold },
    { "Odd13.7Medium", 13.7, UIFontWeightMedium },
};

// The ways a label comes to its natural size: in a centred vertical stack view under a symbol
// (the stack counter), pinned by its leading edge, and centred in a wider view.
enum class Placement { CentredStack, Leading, Centred };

class NaturalSizeLabel {
public:
    NaturalSizeLabel(Placement placement, UIFont* font)
    {
        m_container = make<UIView>()->initWithFrame(CGRectMake(0, 0, 390, 120));
        m_label = make<UILabel>()->init();
        m_label->setFont(font);
        if (placement == Placement::CentredStack) {
            Ref<UIStackView> stack = make<UIStackView>()->init();
            stack->setAxis(UILayoutConstraintAxisVertical);
            stack->setAlignment(UIStackViewAlignmentCenter);
            stack->setTranslatesAutoresizingMaskIntoConstraints(false);
            Ref<UIImageView> symbol = make<UIImageView>()->init();
            stack->addArrangedSubview(symbol);
            stack->addArrangedSubview(m_label);
            m_container->addSubview(stack);
            NSLayoutConstraint::activateConstraints(
                NSArray::arrayWithObjects({
                                              stack->centerXAnchor()->constraintEqualToAnchor(m_container->centerXAnchor()).get(),
                                              stack->centerYAnchor()->constraintEqualToAnchor(m_container->centerYAnchor()).get(),
                                              symbol->widthAnchor()->constraintEqualToConstant(28).get(),
                                              symbol->heightAnchor()->constraintEqualToConstant(28).get(),
                                          })
                    .get());
            return;
        }
        m_label->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_container->addSubview(m_label);
        Ref<NSLayoutConstraint> across = placement == Placement::Leading
            ? m_label->leadingAnchor()->constraintEqualToAnchor(m_container->leadingAnchor(), 16.3)
            : m_label->centerXAnchor()->constraintEqualToAnchor(m_container->centerXAnchor(), 0.1);
        NSLayoutConstraint::activateConstraints(
            NSArray::arrayWithObjects({
                                          across.get(),
                                          m_label->topAnchor()->constraintEqualToAnchor(m_container->topAnchor(), 7.7).get(),
                                      })
                .get());
    }

    // The line the label draws with this text.
    CATextLayer::DrawnLine draw(const std::string& text)
    {
        m_label->setText(NSString::stringWithUTF8String(text.c_str()).get());
        m_container->layoutIfNeeded();
        return m_label->textLayer()->drawnLine();
    }

    UILabel* label() const { return m_label.get(); }
    UIView* container() const { return m_container.get(); }

private:
    Ref<UIView> m_container;
    Ref<UILabel> m_label;
};

using LabelText = UIKitTest;

TEST_F(LabelText, AtItsNaturalSizeItDrawsItsWholeText)
{
    std::vector<std::string> texts;
    for (int number = 0; number < 1000; ++number)
        texts.push_back(std::to_string(number));
    for (const char* name : { "Mail", "Photos", "Wallet & Passes", "com.example.enterprise.productivity.documentviewer", "Ünïcödé Café" })
        texts.push_back(name);
    texts.push_back(familyName);
    texts.push_back(japaneseName);

    for (const FontCase& font : fonts) {
        SCOPED_TRACE(font.name);
        for (Placement placement : { Placement::CentredStack, Placement::Leading, Placement::Centred }) {
            SCOPED_TRACE(static_cast<int>(placement));
            NaturalSizeLabel label(placement, UIFont::systemFontOfSize(font.size, font.weight).get());
            int cut = 0;
            for (const std::string& text : texts) {
                CATextLayer::DrawnLine line = label.draw(text);
                if (line.text != text && ++cut <= 5)
                    ADD_FAILURE() << "\"" << text << "\" is drawn as \"" << line.text << "\" in a label "
                                  << label.label()->bounds().size.width << " wide, measured "
                                  << label.label()->intrinsicContentSize().width;
            }
            EXPECT_EQ(cut, 0) << "labels cut at their natural size";
        }
    }
}

// The bounding box of the pixels that differ from the background, in points of the picture.
struct InkBox {
    double left = 1e9, top = 1e9, right = -1, bottom = -1;
};

InkBox inkOf(UIView* view, double scale)
{
    CGSize size = view->bounds().size;
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    msgSend<bool>(view, NIM_SEL("drawViewHierarchyInRect:afterScreenUpdates:"), CGRectMake(0, 0, size.width, size.height), true);
    Ref<UIImage> picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    InkBox box;
    CGImage* image = picture->CGImage();
    for (int y = 0; y < image->pixelHeight(); ++y) {
        for (int x = 0; x < image->pixelWidth(); ++x) {
            if ((image->pixelAt(x, y) >> 24) < 60)
                continue;
            box.left = std::min(box.left, x / scale);
            box.right = std::max(box.right, (x + 1) / scale);
            box.top = std::min(box.top, y / scale);
            box.bottom = std::max(box.bottom, (y + 1) / scale);
        }
    }
    return box;
}

TEST_F(LabelText, EmojiAndJapaneseAreSetInRealGlyphsAndMeasuredAsDrawn)
{
    struct NameCase {
        std::string text;
        // The face the script's run must be set in, by the start of its family name.
        const char* face;
        std::string run;
    };
    const NameCase names[] = {
        { familyName, "Noto Color Emoji", family },
        { japaneseName, "Noto Sans CJK", japaneseName },
    };
    for (const NameCase& name : names) {
        SCOPED_TRACE(name.text);
        quartz::FontDescription font = UIFont::systemFontOfSize(22, UIFontWeightBold)->fontDescription();
        // The runs set in the script's face hold exactly the script's characters.
        std::string inFace;
        for (const quartz::TextRunFace& face : quartz::textRunFaces(name.text, font)) {
            SCOPED_TRACE(face.text);
            EXPECT_FALSE(face.missingGlyphs) << "set in " << face.family << " as boxes";
            if (face.family.rfind(name.face, 0) == 0)
                inFace += face.text;
        }
        EXPECT_EQ(inFace, name.run);

        // Measured as drawn: the label sized to its text draws it whole, in the measured size,
        // and what it draws fills that size across and stays inside it.
        NaturalSizeLabel label(Placement::Leading, UIFont::systemFontOfSize(22, UIFontWeightBold).get());
        CATextLayer::DrawnLine line = label.draw(name.text);
        CGSize measured = label.label()->intrinsicContentSize();
        EXPECT_EQ(line.text, name.text);
        EXPECT_EQ(line.size.width, measured.width);
        EXPECT_EQ(line.size.height, measured.height);
        CGRect frame = label.label()->frame();
        InkBox ink = inkOf(label.container(), 3);
        ASSERT_GE(ink.right, 0) << "something is drawn";
        EXPECT_GE(ink.left, frame.origin.x - 0.5);
        EXPECT_LE(ink.right, CGRectGetMaxX(frame) + 0.5);
        // Within the glyphs' side bearings, a quarter of the font's size.
        EXPECT_GE(ink.right, CGRectGetMaxX(frame) - 0.25 * 22) << "the measured width is the drawn one";
        EXPECT_LE(ink.left, frame.origin.x + 0.25 * 22);
        EXPECT_GE(ink.top, frame.origin.y - 0.5);
        EXPECT_LE(ink.bottom, CGRectGetMaxY(frame) + 0.5);
        EXPECT_GE(ink.bottom - ink.top, 0.6 * 22) << "glyphs as tall as the font's, not boxes of hex digits";
    }
}

TEST_F(LabelText, TailTruncationKeepsAGraphemeClusterWhole)
{
    Ref<UIView> container = make<UIView>()->initWithFrame(CGRectMake(0, 0, 390, 60));
    Ref<UILabel> label = make<UILabel>()->init();
    label->setFont(UIFont::systemFontOfSize(22).get());
    container->addSubview(label);
    for (const std::string& text : { familyName, japaneseName }) {
        SCOPED_TRACE(text);
        label->setText(NSString::stringWithUTF8String(text.c_str()).get());
        double natural = label->intrinsicContentSize().width;
        for (double width = 1; width < natural - 0.5; width += 1) {
            SCOPED_TRACE(width);
            label->setFrame(CGRectMake(0, 0, width, 30));
            std::string drawn = label->textLayer()->drawnLine().text;
            ASSERT_GE(drawn.size(), std::string("\u2026").size());
            EXPECT_EQ(drawn.substr(drawn.size() - 3), "\u2026") << drawn;
            std::string kept = drawn.substr(0, drawn.size() - 3);
            EXPECT_EQ(text.rfind(kept, 0), 0u) << "the tail goes, not the head: " << drawn;
            // A part of the family (one of its people or joiners) is never kept without the rest.
            if (text == familyName && !kept.empty()) {
                EXPECT_EQ(kept.rfind(family, 0), 0u) << "the family is cut apart: " << drawn;
            }
        }
    }
}

}
