#include <quartz/TimingFunction.h>

#include <algorithm>
#include <cmath>

namespace {

// One coordinate of the cubic Bézier from 0 to 1 with control values p1 and p2, at s.
double bezier(double p1, double p2, double s)
{
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

double bezierSlope(double p1, double p2, double s)
{
    double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}

}

CAMediaTimingFunction::CAMediaTimingFunction(double x1, double y1, double x2, double y2)
    : m_x1(std::clamp(x1, 0.0, 1.0))
    , m_y1(y1)
    , m_x2(std::clamp(x2, 0.0, 1.0))
    , m_y2(y2)
{
}

CAMediaTimingFunction CAMediaTimingFunction::forCurve(CAAnimationCurve curve)
{
    switch (curve) {
    case CAAnimationCurve::EaseIn:
        return easeIn();
    case CAAnimationCurve::EaseOut:
        return easeOut();
    case CAAnimationCurve::Linear:
        return linear();
    case CAAnimationCurve::EaseInOut:
        break;
    }
    return easeInEaseOut();
}

double CAMediaTimingFunction::parameterForX(double x) const
{
    // With both control x values in 0...1 the curve's x only grows with s, so the answer is
    // unique. Newton's method converges in a few steps where the slope is healthy; where it is
    // flat (near an end with a control point on it) bisection takes over.
    double s = x;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(m_x1, m_x2, s) - x;
        if (std::abs(error) < 1e-14)
            return s;
        double slope = bezierSlope(m_x1, m_x2, s);
        if (std::abs(slope) < 1e-9)
            break;
        s -= error / slope;
        if (s < 0 || s > 1)
            break;
    }
    double low = 0, high = 1;
    for (int i = 0; i < 64; ++i) {
        s = (low + high) / 2;
        if (bezier(m_x1, m_x2, s) < x)
            low = s;
        else
            high = s;
    }
    return (low + high) / 2;
}

double CAMediaTimingFunction::evaluate(double x) const
{
    if (!(x > 0))
        return 0;
    if (x >= 1)
        return 1;
    return bezier(m_y1, m_y2, parameterForX(x));
}
