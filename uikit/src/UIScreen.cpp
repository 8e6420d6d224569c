/*
 * Holds the size, scale and safe area of the process's one screen, and gives access to the light
 * or dark style. A new configuration is checked as a whole, stored, and then announced to the
 * layout coordinator. The style is not kept here but read from and written to the renderer's
 * current appearance.
 */
#include "LayoutCoordinator.h"

#include <quartz/Appearance.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>
#include <uikit/UIScreen.h>

#include <cmath>

Class UIScreen::staticClass()
{
    static Class cls = rt::ClassBuilder<UIScreen>("UIScreen", NSObject::staticClass())
                           .classMethod<&UIScreen::mainScreen>("mainScreen")
                           .method<&UIScreen::bounds>("bounds")
                           .method<&UIScreen::scale>("scale")
                           .method<&UIScreen::safeAreaInsets>("safeAreaInsets")
                           .build();
    return cls;
}

UIScreen* UIScreen::mainScreen()
{
    // The process's one screen, kept for its life.
    static UIScreen* screen = make<UIScreen>().leakRef();
    return screen;
}

void UIScreen::configureMainScreen(CGSize size, double scale, UIEdgeInsets insets)
{
    // A size of zero is accepted, a negative one is not. Insets need only be finite, so negative
    // ones pass.
    bool finiteSize = std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0;
    bool finiteInsets
        = std::isfinite(insets.top) && std::isfinite(insets.left) && std::isfinite(insets.bottom) && std::isfinite(insets.right);
    // The negated comparison refuses NaN as well as zero and below; infinity is greater than zero
    // and needs its own test. All checks come before the first write, so a refused setting leaves
    // the screen as it was.
    if (!finiteSize || !(scale > 0) || !std::isfinite(scale) || !finiteInsets) {
        rt::reportDiagnostic("UIScreen: a main screen setting with a negative or non-finite size, a scale that is not positive or "
                             "non-finite insets was refused");
        return;
    }
    UIScreen* screen = mainScreen();
    screen->m_size = size;
    screen->m_scale = scale;
    screen->m_safeAreaInsets = insets;
    // Announced after all three fields are set, so layout that follows reads a consistent screen.
    uikit::LayoutCoordinator::shared().geometryChanged();
}

long UIScreen::userInterfaceStyle() const
{
    // Asked of the renderer each time, so a change made there directly shows up here too.
    return quartz::currentAppearance() == quartz::Appearance::Dark ? userInterfaceStyleDark : userInterfaceStyleLight;
}

void UIScreen::setUserInterfaceStyle(long style)
{
    // Any value other than dark selects light.
    quartz::setCurrentAppearance(style == userInterfaceStyleDark ? quartz::Appearance::Dark : quartz::Appearance::Light);
}
