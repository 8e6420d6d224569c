/*
 * Builds the animation's runtime class on first use and fits each animation a spring meant to
 * settle within its duration.
 */
#include <quartz/SpringAnimation.h>
#include <runtime/ClassBuilder.h>

Class CASpringAnimation::staticClass()
{
    static Class cls = rt::ClassBuilder<CASpringAnimation>("CASpringAnimation", CAAnimation::staticClass()).build();
    return cls;
}

// The base is initialised first, so the spring takes the duration it reports; without `this->` the
// name would mean the parameter.
CASpringAnimation::CASpringAnimation(CALayerProperty property, CAAnimationValue from, CAAnimationValue to, double duration, double delay,
    double dampingRatio, double initialVelocity, unsigned long options)
    : CAAnimation(property, std::move(from), std::move(to), duration, delay, options)
    , m_motion(quartz::SpringMotion::settlingWithin(this->duration(), dampingRatio, initialVelocity))
{
}
