#include <quartz/Spring.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace quartz {

namespace {

    constexpr double minimumDampingRatio = 0.01;
    // Bounds of the stiffness search: from far too soft for any duration the toolkit uses to a
    // spring that settles in microseconds.
    constexpr double searchStepRatio = 1.01;
    constexpr double maximumStiffness = 1e15;

    // Past this the hyperbolic functions are evaluated as exponentials, so that neither overflows
    // while their product with the decaying envelope stays small.
    constexpr double hyperbolicLimit = 20;

    double sanitisedRatio(double ratio) { return std::isfinite(ratio) ? std::max(ratio, minimumDampingRatio) : 1.0; }

    // Finds t in [low, high] with f(t) = 0, where f changes sign over the interval.
    template<typename F> double bisect(F f, double low, double high)
    {
        double fLow = f(low);
        for (int i = 0; i < 200 && high - low > 1e-15 * std::max(1.0, high); ++i) {
            double middle = (low + high) / 2;
            double fMiddle = f(middle);
            if ((fMiddle < 0) == (fLow < 0)) {
                low = middle;
                fLow = fMiddle;
            } else {
                high = middle;
            }
        }
        return (low + high) / 2;
    }

}

SpringMotion::SpringMotion(double stiffness, double dampingRatio, double initialVelocity)
    : m_stiffness(std::isfinite(stiffness) && stiffness > 0 ? stiffness : 1)
    , m_dampingRatio(sanitisedRatio(dampingRatio))
    , m_initialVelocity(std::isfinite(initialVelocity) ? initialVelocity : 0)
{
    m_omega = std::sqrt(m_stiffness);
    m_decay = m_dampingRatio * m_omega;
    if (m_dampingRatio < 1) {
        m_regime = Regime::Underdamped;
        m_beta = m_omega * std::sqrt(1 - m_dampingRatio * m_dampingRatio);
    } else if (m_dampingRatio == 1) {
        m_regime = Regime::Critical;
        m_beta = 0;
    } else {
        m_regime = Regime::Overdamped;
        m_beta = m_omega * std::sqrt(m_dampingRatio * m_dampingRatio - 1);
    }
}

SpringMotion SpringMotion::settlingWithin(double duration, double dampingRatio, double initialVelocity, double tolerance)
{
    return SpringMotion(springStiffnessToSettle(duration, dampingRatio, initialVelocity, tolerance), dampingRatio, initialVelocity);
}

double SpringMotion::damping() const { return 2 * m_dampingRatio * m_omega; }

// With y = x - 1, y(0) = -1 and y'(0) = v0, and a = ζ ω:
//   underdamped: y = e^(-a t) (-cos(w t) + (v0 - a)/w sin(w t)),      w = ω sqrt(1 - ζ²)
//   critical:    y = e^(-a t) (-1 + (v0 - a) t)
//   overdamped:  y = e^(-a t) (-cosh(g t) + (v0 - a)/g sinh(g t)),    g = ω sqrt(ζ² - 1)
// The overdamped form is the underdamped one with w = i g; written with cosh and sinh it stays
// accurate when ζ is close to 1, where the two exponential rates nearly coincide.
double SpringMotion::displacement(double t) const
{
    double b = m_initialVelocity - m_decay;
    switch (m_regime) {
    case Regime::Underdamped:
        return std::exp(-m_decay * t) * (-std::cos(m_beta * t) + b / m_beta * std::sin(m_beta * t));
    case Regime::Critical:
        return std::exp(-m_decay * t) * (-1 + b * t);
    case Regime::Overdamped: {
        double gt = m_beta * t;
        if (gt < hyperbolicLimit)
            return std::exp(-m_decay * t) * (-std::cosh(gt) + b / m_beta * std::sinh(gt));
        // cosh and sinh as exponentials, each folded into the envelope.
        double slow = std::exp((m_beta - m_decay) * t);
        double fast = std::exp(-(m_beta + m_decay) * t);
        return (-1 + b / m_beta) / 2 * slow + (-1 - b / m_beta) / 2 * fast;
    }
    }
    return 0;
}

// The derivatives of the forms above:
//   underdamped: y' = e^(-a t) (v0 cos(w t) + (w - a (v0 - a)/w) sin(w t))
//   critical:    y' = e^(-a t) (v0 - a (v0 - a) t)
//   overdamped:  y' = e^(-a t) (v0 cosh(g t) - (g + a (v0 - a)/g) sinh(g t))
double SpringMotion::displacementSlope(double t) const
{
    double v0 = m_initialVelocity;
    double b = v0 - m_decay;
    switch (m_regime) {
    case Regime::Underdamped:
        return std::exp(-m_decay * t) * (v0 * std::cos(m_beta * t) + (m_beta - m_decay * b / m_beta) * std::sin(m_beta * t));
    case Regime::Critical:
        return std::exp(-m_decay * t) * (v0 - m_decay * b * t);
    case Regime::Overdamped: {
        double gt = m_beta * t;
        double s = m_beta + m_decay * b / m_beta;
        if (gt < hyperbolicLimit)
            return std::exp(-m_decay * t) * (v0 * std::cosh(gt) - s * std::sinh(gt));
        double slow = std::exp((m_beta - m_decay) * t);
        double fast = std::exp(-(m_beta + m_decay) * t);
        return (v0 - s) / 2 * slow + (v0 + s) / 2 * fast;
    }
    }
    return 0;
}

double SpringMotion::position(double t) const
{
    if (!(t > 0))
        return 0;
    return 1 + displacement(t);
}

double SpringMotion::velocity(double t) const
{
    if (!(t > 0))
        return t == 0 ? m_initialVelocity : 0;
    return displacementSlope(t);
}

double SpringMotion::settlingTime(double tolerance) const
{
    tolerance = std::abs(tolerance);
    if (!(tolerance < 1))
        return 0;

    // The motion is monotone between the turning points of y (where y' = 0), so the last time
    // |y| equals the tolerance lies in the last such stretch that starts outside the
    // tolerance. The stretches start at 0 and at each turning point; past `horizon` |y| is
    // known to stay within the tolerance.
    std::vector<double> starts { 0 };
    double horizon = 0;
    double v0 = m_initialVelocity;
    double b = v0 - m_decay;

    switch (m_regime) {
    case Regime::Underdamped: {
        // |y| <= M e^(-a t) with M the amplitude of the oscillation.
        double amplitude = std::hypot(1.0, b / m_beta);
        horizon = std::log(amplitude / tolerance) / m_decay;
        // y' is proportional to v0 cos(w t) + q sin(w t) = r sin(w t + phi): zero at
        // w t = n pi - phi.
        double q = m_beta - m_decay * b / m_beta;
        double phi = std::atan2(v0, q);
        for (double n = 0;; ++n) {
            double turn = (n * M_PI - phi) / m_beta;
            if (turn > horizon)
                break;
            if (turn > 0)
                starts.push_back(turn);
        }
        break;
    }
    case Regime::Critical:
    case Regime::Overdamped: {
        // At most one turning point, where y' = 0.
        double turn = -1;
        if (m_regime == Regime::Critical) {
            if (m_decay * b != 0)
                turn = v0 / (m_decay * b);
        } else {
            double s = m_beta + m_decay * b / m_beta;
            // tanh(g t) = v0 / s.
            if (s != 0 && std::abs(v0 / s) < 1)
                turn = std::atanh(v0 / s) / m_beta;
        }
        if (turn > 0)
            starts.push_back(turn);
        // After the last turning point y runs monotonically to 0; find a time at which it is
        // within the tolerance.
        horizon = std::max(starts.back(), 1 / m_omega);
        while (std::abs(displacement(horizon)) > tolerance && horizon < 1e12)
            horizon *= 2;
        break;
    }
    }

    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        double start = *it;
        double y = displacement(start);
        if (std::abs(y) <= tolerance)
            continue;
        double end = it == starts.rbegin() ? horizon : *(it - 1);
        double target = y > 0 ? tolerance : -tolerance;
        return bisect([&](double t) { return displacement(t) - target; }, start, end);
    }
    return 0;
}

double springStiffnessToSettle(double duration, double dampingRatio, double initialVelocity, double tolerance)
{
    if (!(duration > 0))
        return maximumStiffness;
    dampingRatio = sanitisedRatio(dampingRatio);
    if (!std::isfinite(initialVelocity))
        initialVelocity = 0;

    // Springs are made from the same few parameter sets over and over; remember the answers.
    using Key = std::tuple<double, double, double, double>;
    static std::map<Key, double> cache;
    Key key { duration, dampingRatio, initialVelocity, tolerance };
    if (auto found = cache.find(key); found != cache.end())
        return found->second;

    auto settles = [&](double k) {
        SpringMotion motion(k, dampingRatio, initialVelocity);
        // Being within the tolerance at the duration is necessary, and far cheaper to check
        // than the settling time; most of the softer springs of the walk fail it.
        if (std::abs(motion.position(duration) - 1) > tolerance)
            return false;
        return motion.settlingTime(tolerance) <= duration;
    };

    // Start where ω times the duration is 1/1000: no spring that soft gets anywhere in time.
    double softer = std::pow(1e-3 / duration, 2);
    double stiffer = softer;
    while (!settles(stiffer)) {
        softer = stiffer;
        stiffer *= searchStepRatio;
        if (stiffer > maximumStiffness) {
            cache[key] = maximumStiffness;
            return maximumStiffness;
        }
    }
    if (stiffer != softer) {
        for (int i = 0; i < 100 && stiffer - softer > 1e-12 * stiffer; ++i) {
            double middle = std::sqrt(softer * stiffer);
            if (settles(middle))
                stiffer = middle;
            else
                softer = middle;
        }
    }
    cache[key] = stiffer;
    return stiffer;
}

}
