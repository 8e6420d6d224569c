// The gesture bridge: for every event of the switcher swipe it decides whether the router gets
// the finger or SpringBoard's own switcher keeps it, and asks the overlay to appear and to
// disappear. Also the switcher title items' subtitle, which shows the bundle identifier.

#include "Hooks.h"
#include "ModuleState.h"
#include "SpringBoard.h"

#include <foundation/Foundation.h>
#include <uikit/UIView.h>

#include <UI/Router/RouterView.h>

namespace nimbrel::bridge {

Previous<&didBeginGesture> previousDidBeginGesture;
Previous<&didUpdateGesture> previousDidUpdateGesture;
Previous<&didEndGesture> previousDidEndGesture;
Previous<&subtitleText> previousSubtitleText;

namespace {

    // A gesture whose peak speed is this or more (or not a number) is fast.
    constexpr double speedThreshold = 2000;

    bool routerIsVisible() { return router && msgSend<double>(router.get(), NIM_SEL("alpha")) > 0; }

    bool routerCanTake(Object* gesture) { return routerIsVisible() && gesture; }

    void route(Object* gesture)
    {
        Ref<Object> event = sb::gestureEvent(gesture);
        msgSend<void>(router.get(), NIM_SEL("handleGestureWithPosition:phase:interactionEnabled:"),
            sb::locationInContainerView(event.get()), sb::phase(event.get()), handleRouterGestures);
    }

    void post(NSString* name, id manager) { NSNotificationCenter::defaultCenter()->postNotificationName(name, manager); }

}

void didBeginGesture(id self, SEL cmd, Object* transaction, Object* gesture)
{
    if (previousDidBeginGesture)
        previousDidBeginGesture(self, cmd, transaction, gesture);
    if (routerCanTake(gesture))
        route(gesture);
    // The controller refreshes the recent layouts before the host reads them to fill the router.
    post(NS("UpdateAppLayouts"), self);
    post(NS("ShowNimbrelView"), self);
}

void didUpdateGesture(id self, SEL cmd, Object* transaction, Object* gesture)
{
    double speed = sb::peakSpeed(sb::gestureEvent(gesture).get());
    bool slow = speed < speedThreshold; // false for not-a-number
    bool keep = (slow && router && routerIsVisible() && gesture) || routerViewIsPresented;
    if (keep) {
        route(gesture);
        return;
    }
    handleRouterGestures = false;
    post(NS("HideNimbrelView"), self);
    if (previousDidUpdateGesture)
        previousDidUpdateGesture(self, cmd, transaction, gesture);
}

void didEndGesture(id self, SEL cmd, Object* transaction, Object* gesture)
{
    if (previousDidEndGesture)
        previousDidEndGesture(self, cmd, transaction, gesture);
    if (routerCanTake(gesture))
        route(gesture);
    post(NS("HideNimbrelView"), self);
}

Ref<Object> subtitleText(id self, SEL)
{
    Ref<Object> item = sb::displayItem(self);
    return item ? sb::bundleIdentifier(item.get()) : nullptr;
}

}
