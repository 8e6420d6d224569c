#pragma once

// SBFluidSwitcherGesture is the switcher swipe as SpringBoard hands it to its gesture
// manager's callbacks; its current event says where the finger is.

#include <springboard/SBFluidSwitcherGestureEvent.h>

class SBFluidSwitcherGesture : public NSObject {
public:
    static Class staticClass();

    SBFluidSwitcherGesture() = default;
    explicit SBFluidSwitcherGesture(SBFluidSwitcherGestureEvent* event)
        : m_event(event)
    {
    }

    SBFluidSwitcherGestureEvent* gestureEvent() const { return m_event.get(); }
    void setGestureEvent(SBFluidSwitcherGestureEvent* event) { m_event = event; }

private:
    Ref<SBFluidSwitcherGestureEvent> m_event;
};
