/*
 * Registers the gesture class so that its gestureEvent can be asked for by selector, as the deck
 * controller does.
 */
#include <springboard/SBFluidSwitcherGesture.h>

Class SBFluidSwitcherGesture::staticClass()
{
    static Class cls = rt::ClassBuilder<SBFluidSwitcherGesture>("SBFluidSwitcherGesture", NSObject::staticClass())
                           .method<&SBFluidSwitcherGesture::gestureEvent>("gestureEvent")
                           .build();
    return cls;
}
