#pragma once

// What the view toolkit's tests share: catching system-log and diagnostic lines, a clock that
// every test leaves as it found it, a screen of known settings, and frame comparison.

#include <foundation/Foundation.h>
#include <quartz/Quartz.h>
#include <runtime/Diagnostics.h>
#include <support/DiagnosticCapture.h>
#include <support/GeometryExpectations.h>
#include <support/SystemLogCapture.h>
#include <uikit/UIKit.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace uikit_test {

using support::DiagnosticCapture;
using support::SystemLogCapture;

// Each test starts on an idle clock with the default screen, and runs everything it started to
// its end before it finishes.
class UIKitTest : public testing::Test {
public:
    CAClock& clock = CAClock::shared();
    double start = 0;

    void SetUp() override
    {
        ASSERT_FALSE(clock.nextDueTime()) << "a previous test left something scheduled";
        UIScreen::configureMainScreen(CGSizeMake(390, 844), 3, UIEdgeInsetsMake(47, 0, 34, 0));
        start = clock.now();
    }
    void TearDown() override { drainClock(); }

    void drainClock()
    {
        while (std::optional<double> due = clock.nextDueTime())
            clock.advanceTo(*due);
    }
    // Moves the clock to this many seconds after the test began.
    void at(double seconds) { clock.advanceTo(start + seconds); }

    // A window of the screen's size, shown.
    static Ref<UIWindow> makeWindow()
    {
        Ref<UIWindow> window = make<UIWindow>()->init();
        window->makeKeyAndVisible();
        return window;
    }
    static Ref<UIView> makeView(CGRect frame = CGRectZero) { return make<UIView>()->initWithFrame(frame); }
};

using support::expectPoint;
using support::expectRect;

inline Ref<NSArray> arrayOf(std::initializer_list<Object*> objects) { return NSArray::arrayWithObjects(objects); }

inline void activate(std::initializer_list<Object*> constraints) { NSLayoutConstraint::activateConstraints(arrayOf(constraints).get()); }

}
