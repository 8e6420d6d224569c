#pragma once

// SBFluidSwitcherGestureTransaction stands for one switcher swipe from its beginning to its
// end; the gesture manager's callbacks receive it and only hand it on.

#include <foundation/NSObject.h>

#include <cstdint>

class SBFluidSwitcherGestureTransaction : public NSObject {
public:
    static Class staticClass();

    SBFluidSwitcherGestureTransaction() = default;
    explicit SBFluidSwitcherGestureTransaction(std::uint64_t number)
        : m_number(number)
    {
    }

    // Counts the swipes of the process, 1 for the first.
    std::uint64_t number() const { return m_number; }

private:
    std::uint64_t m_number { 0 };
};
