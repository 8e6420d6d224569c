#pragma once

// UIScreen is the display. The process has one, the main screen, whose size, scale and
// safe-area insets are settings of the process: a host program configures them once at start
// (the defaults are a 390 by 844 point screen at scale 3 with a safe area 47 points from the top
// and 34 from the bottom).
//
//     UIScreen::configureMainScreen(CGSizeMake(390, 844), 3, UIEdgeInsetsMake(47, 0, 34, 0));
//     CGRect bounds = UIScreen::mainScreen()->bounds(); // (0, 0, 390, 844)

#include <foundation/NSObject.h>
#include <uikit/UIGeometry.h>

class UIScreen : public NSObject {
public:
    static Class staticClass();

    UIScreen() = default;

    static UIScreen* mainScreen();
    // Changes the main screen's settings; views' safe areas follow at the next layout pass.
    // A size that is negative or not finite, or a scale that is not positive, is refused with a
    // diagnostic line.
    static void configureMainScreen(CGSize size, double scale, UIEdgeInsets safeAreaInsets);

    CGRect bounds() const { return CGRectMake(0, 0, m_size.width, m_size.height); }
    double scale() const { return m_scale; }
    // Where the status bar and the home indicator take room; what views' safe areas come from.
    UIEdgeInsets safeAreaInsets() const { return m_safeAreaInsets; }

    // The appearance the whole display follows, in the toolkit's numbers: 1 light, 2 dark.
    // Adaptive colours, the blur styles that adapt and the materials change with it at the next
    // frame; any other number is taken as light.
    static constexpr long userInterfaceStyleLight = 1;
    static constexpr long userInterfaceStyleDark = 2;
    long userInterfaceStyle() const;
    static void setUserInterfaceStyle(long);

private:
    CGSize m_size { 390, 844 };
    double m_scale { 3 };
    UIEdgeInsets m_safeAreaInsets { 47, 0, 34, 0 };
};
