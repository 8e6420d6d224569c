/*
 * An animation whose progress is the elapsed share of its duration, put through a timing curve.
 */
#include <quartz/BasicAnimation.h>
#include <runtime/ClassBuilder.h>

Class CABasicAnimation::staticClass()
{
    static Class cls = rt::ClassBuilder<CABasicAnimation>("CABasicAnimation", CAAnimation::staticClass()).build();
    return cls;
}

CABasicAnimation::CABasicAnimation(CALayerProperty property, CAAnimationValue from, CAAnimationValue to, double duration, double delay,
    CAMediaTimingFunction timingFunction, unsigned long options)
    : CAAnimation(property, std::move(from), std::move(to), duration, delay, options)
    , m_timingFunction(timingFunction)
{
}

double CABasicAnimation::progressAt(double elapsed) const
{
    // Avoids dividing by a zero duration by counting as complete. Otherwise 0.5 seconds into a
    // duration of 2 asks the curve for 0.25.
    if (duration() <= 0)
        return 1;
    return m_timingFunction.evaluate(elapsed / duration());
}
