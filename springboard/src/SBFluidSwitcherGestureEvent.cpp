/*
 * Registers the gesture event's location, phase and peak speed for message sends; the deck
 * controller reads the location in order to move its card.
 */
#include <springboard/SBFluidSwitcherGestureEvent.h>

Class SBFluidSwitcherGestureEvent::staticClass()
{
    static Class cls = rt::ClassBuilder<SBFluidSwitcherGestureEvent>("SBFluidSwitcherGestureEvent", NSObject::staticClass())
                           .method<&SBFluidSwitcherGestureEvent::locationInContainerView>("locationInContainerView")
                           .method<&SBFluidSwitcherGestureEvent::phase>("phase")
                           .method<&SBFluidSwitcherGestureEvent::peakSpeed>("peakSpeed")
                           .build();
    return cls;
}
