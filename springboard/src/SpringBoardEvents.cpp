/*
 * Passes SpringBoard's events to one process-wide observer, whose callbacks are each optional.
 */
#include <springboard/SpringBoardEvents.h>

namespace springboard {

namespace {

    EventObserver& observer()
    {
        static EventObserver installed;
        return installed;
    }

}

EventObserver setEventObserver(EventObserver next)
{
    // The old observer is moved out before its place is overwritten, and returned so that the
    // caller can put it back later.
    EventObserver previous = std::move(observer());
    observer() = std::move(next);
    return previous;
}

void reportLaunch(NSString* bundleIdentifier)
{
    if (observer().launch)
        observer().launch(bundleIdentifier);
}

void reportDeleteLayouts(NSString* bundleIdentifier)
{
    if (observer().deleteLayouts)
        observer().deleteLayouts(bundleIdentifier);
}

void reportGestureCallback(std::string_view call)
{
    if (observer().gestureCallback)
        observer().gestureCallback(call);
}

void reportSpotlight()
{
    if (observer().spotlight)
        observer().spotlight();
}

}
