#include "SwitchPreparation.h"

#include <quartz/Clock.h>
#include <quartz/Image.h>
#include <springboard/ApplicationIcon.h>
#include <springboard/SBAppScreenView.h>
#include <uikit/Graphics/UIGraphics.h>
#include <uikit/UIScreen.h>
#include <uikit/UIWindow.h>

namespace springboard {

namespace {

    // The extension's format; this SpringBoard draws every format alike.
    constexpr int switcherIconFormat = 12;

    // Whether a screen was prepared since the start.
    bool s_preparedOne = false;

    void prepare(SBAppScreenView* screen)
    {
        UIScreen* mainScreen = UIScreen::mainScreen();
        CGSize size = mainScreen->bounds().size;
        double scale = mainScreen->scale();
        SBApplication* application = screen->application();
        if (application && application->bundleIdentifier())
            applicationIconImage(application->bundleIdentifier(), switcherIconFormat, scale);
        // A picture of the whole screen, as the switcher takes it, where no display draws the
        // window: a display's last frame shows the screen, and the switcher's picture is copied
        // from it. A screen no longer on a window, or hidden, would not be drawn as it will be.
        UIWindow* window = screen->window();
        bool drawn = false;
        if (window && !window->frameCompositor() && !screen->isHidden()) {
            UIGraphicsBeginImageContextWithOptions(size, false, scale);
            uikit::drawViewHierarchyInRect(screen, CGRectMake(0, 0, size.width, size.height), true);
            UIGraphicsEndImageContext();
            drawn = true;
        }
        // The picture's buffer, given back, is cleared now for the next one. The first screen
        // shown gets a buffer of its own if need be, as a display's framebuffer takes the one
        // the start left ready; later ones find the buffers that pictures put away give back,
        // and one more kept ready at every switch would only add a screen's memory to the
        // process's peak.
        if (drawn || !s_preparedOne)
            CGImage::prepareBuffer(size, scale);
        s_preparedOne = true;
    }

}

void prepareForSwitching(SBAppScreenView* screen)
{
    if (!screen)
        return;
    CAClock::shared().scheduleWhenIdle([weak = WeakRef<SBAppScreenView>(screen)] {
        if (Ref<SBAppScreenView> shown = weak.strong())
            prepare(shown.get());
    });
}

}
