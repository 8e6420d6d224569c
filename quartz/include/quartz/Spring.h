#pragma once

// The spring that spring animations follow: a damped oscillator of mass 1 that moves from 0 to
// 1, with the view toolkit's rule for choosing its stiffness.
//
// The motion x(t) solves x'' = -k (x - 1) - c x', with x(0) = 0 and x'(0) = v0, where k is the
// stiffness, c = 2 ζ sqrt(k) the damping of the given damping ratio ζ, and v0 the initial
// velocity in units of the whole distance per second (1.0 covers the distance in one second
// at the start). An animation from a to b draws a + (b - a) x(t).
//
// The toolkit gives a duration, not a stiffness. The stiffness is the smallest k for which the
// motion stays within a tolerance (0.001) of 1 from the duration on:
//
//     quartz::SpringMotion spring = quartz::SpringMotion::settlingWithin(0.7, 0.6, 1.0);
//     spring.stiffness();      // about 208
//     spring.position(0.267);  // about 1.095, the peak of the overshoot
//
// x(t) has a closed form in each of the three regimes: underdamped (ζ < 1, a decaying
// oscillation), critically damped (ζ = 1) and overdamped (ζ > 1, no oscillation).

namespace quartz {

class SpringMotion {
public:
    // Damping ratios are kept at 0.01 or more (an undamped spring never settles), and a
    // stiffness that is not positive is taken as 1.
    SpringMotion(double stiffness, double dampingRatio, double initialVelocity);

    // The toolkit's spring for a duration: the smallest stiffness that settles within it
    // (see springStiffnessToSettle). A duration that is not positive gives the stiffest spring
    // the search allows.
    static SpringMotion settlingWithin(double duration, double dampingRatio, double initialVelocity, double tolerance = 0.001);

    double mass() const { return 1; }
    double stiffness() const { return m_stiffness; }
    double dampingRatio() const { return m_dampingRatio; }
    double initialVelocity() const { return m_initialVelocity; }
    // The damping coefficient c = 2 ζ sqrt(k m), with mass 1.
    double damping() const;

    // x(t) and x'(t). Before 0 the spring has not moved yet: position 0.
    double position(double t) const;
    double velocity(double t) const;

    // The last time at which |x - 1| equals the tolerance: from then on the motion stays
    // within the tolerance of 1.
    double settlingTime(double tolerance = 0.001) const;

private:
    enum class Regime { Underdamped, Critical, Overdamped };

    // The displacement from the target, y = x - 1, and its derivative.
    double displacement(double t) const;
    double displacementSlope(double t) const;

    double m_stiffness;
    double m_dampingRatio;
    double m_initialVelocity;
    Regime m_regime;
    double m_omega; // sqrt(k): the undamped angular frequency
    double m_decay; // ζ ω: the rate of the exponential envelope
    double m_beta; // the oscillation frequency (underdamped) or the spread of the two rates (overdamped)
};

// The smallest stiffness whose normalised motion, with this damping ratio and initial
// velocity, stays within the tolerance of 1 from the duration on. The settling time does not
// fall steadily with the stiffness (each overshoot that sinks under the tolerance makes it
// jump), so the search walks stiffnesses upwards in small steps from one far too soft and
// refines the first step that settles in time by bisection.
double springStiffnessToSettle(double duration, double dampingRatio, double initialVelocity, double tolerance = 0.001);

}
