#pragma once

// A spring animation in the view toolkit's manner: a duration, a damping ratio and an
// initial velocity (in distances per second) choose the spring (see Spring.h), and progress is
// the spring's position, which overshoots 1 and settles back.
//
// The toolkit's curve bits in the options do not change a spring's motion; they are only
// recorded.

#include <quartz/Animation.h>
#include <quartz/Spring.h>

class CASpringAnimation final : public CAAnimation {
public:
    static Class staticClass();

    CASpringAnimation(CALayerProperty, CAAnimationValue from, CAAnimationValue to, double duration, double delay, double dampingRatio,
        double initialVelocity, unsigned long options = 0);

    const quartz::SpringMotion& motion() const { return m_motion; }
    double mass() const { return 1; }
    double stiffness() const { return m_motion.stiffness(); }
    double damping() const { return m_motion.damping(); }
    double dampingRatio() const { return m_motion.dampingRatio(); }
    double initialVelocity() const { return m_motion.initialVelocity(); }

    double progressAt(double elapsed) const override { return m_motion.position(elapsed); }

private:
    quartz::SpringMotion m_motion;
};
