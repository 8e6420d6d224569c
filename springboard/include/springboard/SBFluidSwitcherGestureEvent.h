#pragma once

// SBFluidSwitcherGestureEvent is one moment of the switcher swipe: where the finger is (in the
// window's points), the phase (1 began, 2 changed, 3 ended) and the peak speed so far, in
// points per second.

#include <foundation/NSObject.h>
#include <quartz/Geometry.h>

#include <cstdint>

class SBFluidSwitcherGestureEvent : public NSObject {
public:
    static Class staticClass();

    SBFluidSwitcherGestureEvent() = default;
    SBFluidSwitcherGestureEvent(CGPoint location, std::uint64_t phase, double peakSpeed)
        : m_location(location)
        , m_phase(phase)
        , m_peakSpeed(peakSpeed)
    {
    }

    CGPoint locationInContainerView() const { return m_location; }
    // Unsigned 64 bits ("Q"), as the platform's phase is.
    unsigned long long phase() const { return m_phase; }
    double peakSpeed() const { return m_peakSpeed; }

private:
    CGPoint m_location;
    unsigned long long m_phase { 0 };
    double m_peakSpeed { 0 };
};
