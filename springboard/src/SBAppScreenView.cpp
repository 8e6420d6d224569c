/*
 * Draws a made-up screen for an application out of plain layers: a tinted header with status bar,
 * title and search field, rows of placeholder content and the home indicator. The view gets its
 * frame and its application before build runs, since build reads both and lays everything out in
 * one pass. Layers are added back to front, so the header's tint has to go in before what stands
 * on it. Without an application the screen is white with a grey header.
 */
#include "ScreenDrawing.h"
#include "StatusBar.h"

#include <quartz/CALayer.h>
#include <springboard/SBAppScreenView.h>

using namespace springboard::drawing;

Class SBAppScreenView::staticClass()
{
    static Class cls = rt::ClassBuilder<SBAppScreenView>("SBAppScreenView", UIView::staticClass()).build();
    return cls;
}

Ref<SBAppScreenView> SBAppScreenView::create(CGRect bounds, SBApplication* application, double safeAreaTop)
{
    Ref<SBAppScreenView> view = make<SBAppScreenView>();
    view->initWithFrame(bounds);
    view->m_application = application;
    view->build(safeAreaTop);
    return view;
}

void SBAppScreenView::build(double safeAreaTop)
{
    CGRect area = bounds();
    double w = area.size.width;
    double h = area.size.height;
    CALayer* root = layer();
    // A dark application keeps its dark screen in both appearances, as a white one keeps its
    // white: the phone's appearance is not theirs to follow.
    bool dark = m_application && m_application->isDark();
    root->setBackgroundColor(dark ? rgb(0, 0, 0) : rgb(1, 1, 1));
    root->setMasksToBounds(true);

    CGColor* color = m_application ? m_application->color() : nullptr;
    Ref<CGColor> tint = color ? Ref<CGColor>(color) : rgb(0.5, 0.5, 0.5);
    double headerHeight = safeAreaTop + 140;
    root->addSublayer(rectangle(CGRectMake(0, 0, w, headerHeight), tint));
    root->addSublayer(springboard::makeStatusBar(w, safeAreaTop, rgb(1, 1, 1)));

    std::string name = m_application && m_application->displayName() ? m_application->displayName()->utf8() : "";
    quartz::FontDescription titleFont { .pointSize = 34, .weight = quartz::FontWeight::Bold };
    root->addSublayer(text(fitted(name, titleFont, w - 40), titleFont, rgb(1, 1, 1), 20, safeAreaTop + 40));
    // A search field under the title, as lists on the phone have.
    root->addSublayer(rectangle(CGRectMake(16, headerHeight - 10 - 36, w - 32, 36), rgb(1, 1, 1, 0.25), 10));

    // Rows of content whose line lengths vary from row to row and from application to
    // application, always the same for one application.
    std::uint32_t seed = stableHash(m_application && m_application->bundleIdentifier() ? m_application->bundleIdentifier()->utf8() : "");
    Ref<CGColor> avatar = dark ? rgb(tint->red() * 0.45, tint->green() * 0.45, tint->blue() * 0.45) : lighter(tint.get(), 0.55);
    Ref<CGColor> strong = dark ? rgb(0.23, 0.23, 0.25) : rgb(0.82, 0.82, 0.84);
    Ref<CGColor> soft = dark ? rgb(0.17, 0.17, 0.18) : rgb(0.9, 0.9, 0.92);
    Ref<CGColor> separator = dark ? rgb(0.33, 0.33, 0.35, 0.6) : rgb(0.78, 0.78, 0.8, 0.6);
    double rowHeight = 72;
    double y = headerHeight + 8;
    // A row is drawn only if it ends more than 30 points above the bottom, clear of the home
    // indicator. With a height of 844 and a top safe area of 47, the header is 187 high, y starts
    // at 195 and eight rows fit, the last ending at 771.
    for (int row = 0; y + rowHeight < h - 30; ++row, y += rowHeight) {
        // Row 0 uses the seed as it is; later rows shift it and mix in a product that wraps as
        // unsigned. The first line then takes 45 to 84 percent of the text width, the second 30 to
        // 74.
        std::uint32_t bits = seed >> (row % 16) ^ static_cast<std::uint32_t>(row * 2654435761u);
        double first = 0.45 + (bits % 40) / 100.0;
        double second = 0.3 + ((bits >> 8) % 45) / 100.0;
        double textLeft = 16 + 48 + 12;
        double textWidth = w - textLeft - 16;
        root->addSublayer(rectangle(CGRectMake(16, y + 12, 48, 48), avatar, 24));
        root->addSublayer(rectangle(CGRectMake(textLeft, y + 20, textWidth * first, 12), strong, 6));
        root->addSublayer(rectangle(CGRectMake(textLeft, y + 42, textWidth * second, 10), soft, 5));
        root->addSublayer(rectangle(CGRectMake(textLeft, y + rowHeight - 0.5, w - textLeft, 0.5), separator));
    }
    root->addSublayer(springboard::makeHomeIndicator(w, h, dark ? rgb(1, 1, 1, 0.85) : rgb(0, 0, 0, 0.85)));
}
