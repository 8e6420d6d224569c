#include <quartz/TimingFunction.h>

#include <gtest/gtest.h>

namespace {

// One coordinate of the curve straight from its definition: the cubic Bernstein form with the
// end values 0 and 1.
double bernstein(double p1, double p2, double s)
{
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

struct CurveCase {
    const char* name;
    CAMediaTimingFunction curve;
    double x1, y1, x2, y2;
};

class TimingCurves : public testing::TestWithParam<CurveCase> { };

TEST_P(TimingCurves, HaveThePlatformsControlPoints)
{
    const CurveCase& c = GetParam();
    EXPECT_EQ(c.curve.x1(), c.x1);
    EXPECT_EQ(c.curve.y1(), c.y1);
    EXPECT_EQ(c.curve.x2(), c.x2);
    EXPECT_EQ(c.curve.y2(), c.y2);
}

TEST_P(TimingCurves, PassThroughEveryPointOfTheirBezier)
{
    // Points of the curve are made from its parameter, without solving anything; evaluating
    // at a point's x must give its y.
    const CurveCase& c = GetParam();
    for (int i = 1; i < 50; ++i) {
        double s = i / 50.0;
        double x = bernstein(c.x1, c.x2, s);
        SCOPED_TRACE(testing::Message() << "s = " << s << ", x = " << x);
        EXPECT_NEAR(c.curve.evaluate(x), bernstein(c.y1, c.y2, s), 1e-12);
    }
}

TEST_P(TimingCurves, StartAtZeroEndAtOneAndHoldOutsideTheInterval)
{
    const CurveCase& c = GetParam();
    EXPECT_EQ(c.curve.evaluate(0), 0);
    EXPECT_EQ(c.curve.evaluate(1), 1);
    EXPECT_EQ(c.curve.evaluate(-0.5), 0);
    EXPECT_EQ(c.curve.evaluate(1.5), 1);
}

INSTANTIATE_TEST_SUITE_P(Named, TimingCurves,
    testing::Values(CurveCase { "easeInEaseOut", CAMediaTimingFunction::easeInEaseOut(), 0.42, 0, 0.58, 1 },
        CurveCase { "easeIn", CAMediaTimingFunction::easeIn(), 0.42, 0, 1, 1 },
        CurveCase { "easeOut", CAMediaTimingFunction::easeOut(), 0, 0, 0.58, 1 },
        CurveCase { "linear", CAMediaTimingFunction::linear(), 0, 0, 1, 1 },
        CurveCase { "toolkitEaseInCurve", CAMediaTimingFunction::forCurve(CAAnimationCurve::EaseIn), 0.42, 0, 1, 1 },
        CurveCase { "toolkitDefaultCurve", CAMediaTimingFunction::forCurve(CAAnimationCurve::EaseInOut), 0.42, 0, 0.58, 1 },
        CurveCase { "overshooting", CAMediaTimingFunction(0.3, -0.5, 0.7, 1.5), 0.3, -0.5, 0.7, 1.5 }),
    [](const testing::TestParamInfo<CurveCase>& tested) { return std::string(tested.param.name); });

TEST(TimingCurves, KnownValues)
{
    struct Case {
        CAMediaTimingFunction curve;
        double x, y;
    } cases[] = {
        { CAMediaTimingFunction::linear(), 0.3, 0.3 },
        // Ease in and out is symmetric about its middle.
        { CAMediaTimingFunction::easeInEaseOut(), 0.5, 0.5 },
        // Ease in at half time: s solves 1.26 s (1 - s)^2 + 3 s^2 (1 - s) + s^3 = 0.5, s = 0.5918...,
        // then y = 3 s^2 (1 - s) + s^3 = 0.3153...
        { CAMediaTimingFunction::easeIn(), 0.5, 0.31535681 },
        // Ease out mirrors ease in: y(x) = 1 - easeIn(1 - x).
        { CAMediaTimingFunction::easeOut(), 0.5, 1 - 0.31535681 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curve.x1() << "," << c.curve.x2() << " at " << c.x);
        EXPECT_NEAR(c.curve.evaluate(c.x), c.y, 1e-8);
    }
}

TEST(TimingCurves, ControlPointsKeepTimeMovingForwards)
{
    CAMediaTimingFunction curve(-1, 0, 2, 1);
    EXPECT_EQ(curve.x1(), 0);
    EXPECT_EQ(curve.x2(), 1);
    double previous = 0;
    for (int i = 1; i <= 100; ++i) {
        double y = curve.evaluate(i / 100.0);
        EXPECT_GE(y, previous);
        previous = y;
    }
}

}
