#pragma once

// Timing curves: how far along its values an animation is for how far along its time it is.
// A curve is a cubic Bézier from (0, 0) to (1, 1) with two control points, as the platform
// gives them; the control points' x values are kept within 0...1 so that time only moves
// forwards.
//
//     CAMediaTimingFunction curve = CAMediaTimingFunction::easeIn(); // (0.42, 0), (1, 1)
//     double progress = curve.evaluate(0.5); // about 0.3153
//
// This is a value type, unlike the platform's class of the same name.

#include <cstdint>

// The view toolkit's curve numbers (bits 16 and 17 of its animation options).
enum class CAAnimationCurve : std::uint8_t {
    EaseInOut = 0,
    EaseIn = 1,
    EaseOut = 2,
    Linear = 3,
};

class CAMediaTimingFunction {
public:
    CAMediaTimingFunction(double x1, double y1, double x2, double y2);

    // The toolkit's default: ease in and out, (0.42, 0) and (0.58, 1).
    static CAMediaTimingFunction easeInEaseOut() { return { 0.42, 0, 0.58, 1 }; }
    static CAMediaTimingFunction easeIn() { return { 0.42, 0, 1, 1 }; }
    static CAMediaTimingFunction easeOut() { return { 0, 0, 0.58, 1 }; }
    static CAMediaTimingFunction linear() { return { 0, 0, 1, 1 }; }
    static CAMediaTimingFunction forCurve(CAAnimationCurve);

    // The curve's y for the given x (the fraction of the duration gone by), to about 1e-12.
    // Times before 0 give 0 and times after 1 give 1.
    double evaluate(double x) const;

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }

    friend bool operator==(const CAMediaTimingFunction&, const CAMediaTimingFunction&) = default;

private:
    // The curve's parameter s at which its x is the given value.
    double parameterForX(double x) const;

    double m_x1, m_y1, m_x2, m_y2;
};
