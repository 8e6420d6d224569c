// The SpringBoard operations that go through the shared application object, the icon class
// method and SpringBoard's classes looked up by name.

#include "SpringBoard.h"

#include <uikit/UIApplication.h>
#include <uikit/UIScreen.h>

namespace sb {

Ref<Object> frontMostApplication()
{
    return msgSend<Ref<Object>>(UIApplication::sharedApplication(), NIM_SEL("_accessibilityFrontMostApplication"));
}

void launchApplication(NSString* bundleIdentifier)
{
    // The result says whether SpringBoard accepted the request; nothing depends on it.
    msgSend<bool>(UIApplication::sharedApplication(), NIM_SEL("launchApplicationWithIdentifier:suspended:"), bundleIdentifier, false);
}

namespace {

    // The icon size format SpringBoard is asked for.
    constexpr int iconFormat = 12;

}

Ref<UIImage> applicationIcon(NSString* bundleIdentifier)
{
    return msgSend<Ref<UIImage>>(UIImage::staticClass(), NIM_SEL("_applicationIconImageForBundleIdentifier:format:scale:"),
        bundleIdentifier, iconFormat, UIScreen::mainScreen()->scale());
}

void revealSpotlight()
{
    // Looked up at run time: where the accessibility server is absent, or gives no server,
    // every message below goes to null and does nothing.
    Class serverClass = objc_getClass("AXSpringBoardServer");
    Ref<Object> server = msgSend<Ref<Object>>(serverClass, NIM_SEL("server"));
    msgSend<void>(server, NIM_SEL("revealSpotlight"));
}

Class deckSwitcherViewControllerClass()
{
    static Class found = nullptr;
    if (!found)
        found = objc_getClass("SBDeckSwitcherViewController");
    return found;
}

bool isTouchPassThroughView(Object* object) { return object && object->isKindOfClass(objc_getClass("SBFTouchPassThroughView")); }

bool deckCoversFrontMostApplication(Object* deckSwitcher)
{
    SEL selector = NIM_SEL("isDeckShown");
    return deckSwitcher && deckSwitcher->respondsToSelector(selector) && msgSend<bool>(deckSwitcher, selector);
}

}
