#include <quartz/Spring.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The oscillator integrated numerically, independently of any closed form: x'' = -k (x - 1) -
// c x' with c = 2 ζ sqrt(k), from x = 0, x' = v0, by the classical fourth-order Runge-Kutta
// method. Each sample interval is cut into many small steps, so the integration error stays
// far below the tolerances checked.
struct Integrated {
    double time;
    double position;
    double velocity;
};

std::vector<Integrated> integrate(double k, double zeta, double v0, double until, double sampleInterval, int stepsPerSample)
{
    double c = 2 * zeta * std::sqrt(k);
    auto accel = [&](double x, double v) { return -k * (x - 1) - c * v; };
    std::vector<Integrated> samples { { 0, 0, v0 } };
    double x = 0, v = v0;
    double h = sampleInterval / stepsPerSample;
    for (int n = 1; n * sampleInterval <= until + 1e-12; ++n) {
        for (int i = 0; i < stepsPerSample; ++i) {
            double k1x = v, k1v = accel(x, v);
            double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
            double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
            double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
            x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
            v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
        samples.push_back({ n * sampleInterval, x, v });
    }
    return samples;
}

struct MotionCase {
    const char* name;
    double stiffness, dampingRatio, initialVelocity;
};

class SpringClosedForm : public testing::TestWithParam<MotionCase> { };

TEST_P(SpringClosedForm, AgreesWithTheIntegratedOscillatorAt120Hz)
{
    const MotionCase& c = GetParam();
    quartz::SpringMotion spring(c.stiffness, c.dampingRatio, c.initialVelocity);
    for (const Integrated& sample : integrate(c.stiffness, c.dampingRatio, c.initialVelocity, 1.5, 1.0 / 120, 1000)) {
        SCOPED_TRACE(testing::Message() << "t = " << sample.time);
        ASSERT_NEAR(spring.position(sample.time), sample.position, 1e-9);
        ASSERT_NEAR(spring.velocity(sample.time), sample.velocity, 1e-7 * std::max(1.0, std::sqrt(c.stiffness)));
    }
}

INSTANTIATE_TEST_SUITE_P(Regimes, SpringClosedForm,
    testing::Values(MotionCase { "underdamped", 208, 0.6, 1.0 }, MotionCase { "lightlyDamped", 50, 0.1, 5 },
        MotionCase { "underdampedMovingAway", 400, 0.5, -3 }, MotionCase { "critical", 300, 1.0, 1.0 },
        MotionCase { "criticalFastStart", 300, 1.0, 40 }, MotionCase { "justUnderCritical", 200, 0.999999, 0 },
        MotionCase { "justOverCritical", 200, 1.000001, 0 }, MotionCase { "overdamped", 1000, 1.5, -2 },
        MotionCase { "heavilyOverdamped", 4000, 3, 0 }),
    [](const testing::TestParamInfo<MotionCase>& tested) { return std::string(tested.param.name); });

// The greatest distance from 1 at or after `from`, over the integrated samples.
double worstAfter(const std::vector<Integrated>& samples, double from)
{
    double worst = 0;
    for (const Integrated& s : samples) {
        if (s.time >= from - 1e-12)
            worst = std::max(worst, std::abs(s.position - 1));
    }
    return worst;
}

struct SettleCase {
    double duration, dampingRatio, initialVelocity;
};

TEST(SpringStiffness, IsTheSmallestThatSettlesWithinTheDuration)
{
    SettleCase cases[] = {
        { 0.7, 0.6, 1.0 },
        { 0.5, 1.0, 0.0 },
        { 0.3, 1.5, -2.0 },
        { 1.0, 0.2, 5.0 },
        { 0.1, 0.8, 0.0 },
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "duration " << c.duration << ", damping " << c.dampingRatio << ", velocity " << c.initialVelocity);
        double k = quartz::springStiffnessToSettle(c.duration, c.dampingRatio, c.initialVelocity);
        // Sampled every 1/24000 of a second for three durations beyond the end.
        auto settled = integrate(k, c.dampingRatio, c.initialVelocity, 4 * c.duration, c.duration / 4000, 20);
        EXPECT_LE(worstAfter(settled, c.duration), 0.001 + 1e-9) << "within 0.001 of the target from the duration on";
        auto softer = integrate(k * 0.999, c.dampingRatio, c.initialVelocity, 4 * c.duration, c.duration / 4000, 20);
        EXPECT_GT(worstAfter(softer, c.duration), 0.001) << "a spring a thousandth softer is still outside at the duration";
        EXPECT_NEAR(quartz::SpringMotion(k, c.dampingRatio, c.initialVelocity).settlingTime(), c.duration, 1e-6);
    }
}

TEST(SpringStiffness, ForTheOverlaysSpring)
{
    // 0.7 seconds, damping ratio 0.6, initial velocity 1: the smallest stiffness that stays
    // within 0.001 of the target from 0.7 s on is about 208, and the motion peaks at about
    // 1.095 a little after a quarter of a second. (The peak's height hardly depends on the
    // stiffness: an overshoot of exp(-pi 0.6 / 0.8) = 0.0948 with no initial velocity.)
    quartz::SpringMotion spring = quartz::SpringMotion::settlingWithin(0.7, 0.6, 1.0);
    EXPECT_NEAR(spring.stiffness(), 207.97, 0.05);
    EXPECT_EQ(spring.mass(), 1);
    EXPECT_NEAR(spring.damping(), 2 * 0.6 * std::sqrt(spring.stiffness()), 1e-12);

    Integrated peak {};
    for (const Integrated& s : integrate(spring.stiffness(), 0.6, 1.0, 0.7, 1e-4, 10)) {
        if (s.position > peak.position)
            peak = s;
    }
    EXPECT_NEAR(peak.position, 1.095, 0.001);
    EXPECT_NEAR(peak.time, 0.267, 0.002);
}

TEST(SpringMotion, StartsAtRestAtZeroWithItsInitialVelocity)
{
    quartz::SpringMotion spring(240, 0.6, 1.0);
    EXPECT_EQ(spring.position(0), 0);
    EXPECT_EQ(spring.position(-1), 0) << "before it starts the spring has not moved";
    EXPECT_EQ(spring.velocity(0), 1.0);
}

TEST(SpringMotion, UnusableParametersAreKeptInBounds)
{
    quartz::SpringMotion undamped(100, 0, 0);
    EXPECT_EQ(undamped.dampingRatio(), 0.01) << "an undamped spring would never settle";
    EXPECT_TRUE(std::isfinite(undamped.settlingTime()));
    quartz::SpringMotion shapeless(-5, std::nan(""), std::nan(""));
    EXPECT_EQ(shapeless.stiffness(), 1);
    EXPECT_EQ(shapeless.dampingRatio(), 1);
    EXPECT_EQ(shapeless.initialVelocity(), 0);
}

}
