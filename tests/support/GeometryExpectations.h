#pragma once

// Rectangles and points compared within a tolerance, each coordinate named when it is off:
//
//     support::expectRect(card->frame(), CGRectMake(16, 63, 358, 539));

#include <quartz/Geometry.h>

#include <gtest/gtest.h>

namespace support {

inline void expectRect(CGRect actual, CGRect expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << "x";
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << "y";
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << "width";
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << "height";
}

inline void expectPoint(CGPoint actual, CGPoint expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

}
