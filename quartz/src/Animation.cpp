/*
 * Runs one property animation against the shared clock. start() stamps the begin time and
 * schedules a timer for the end, and valueAt() maps a clock time to a value. A run ends either in
 * reachEnd(), when the timer fires, or in endEarly(); both check for the running state first, so
 * whichever comes first wins and the other does nothing.
 */
#include <quartz/Animation.h>
#include <quartz/AnimationGroup.h>
#include <quartz/CALayer.h>
#include <runtime/ClassBuilder.h>

#include <cmath>
#include <limits>

namespace {

// NaN fails the comparison, so it becomes 0 just as negative and infinite intervals do.
double sanitisedInterval(double seconds) { return seconds > 0 && std::isfinite(seconds) ? seconds : 0; }

}

Class CAAnimation::staticClass()
{
    static Class cls = rt::ClassBuilder<CAAnimation>("CAAnimation", Object::staticClass()).build();
    return cls;
}

CAAnimation::CAAnimation(
    CALayerProperty property, CAAnimationValue from, CAAnimationValue to, double duration, double delay, unsigned long options)
    : m_property(property)
    , m_from(std::move(from))
    , m_to(std::move(to))
    , m_duration(sanitisedInterval(duration))
    , m_delay(sanitisedInterval(delay))
    , m_options(options)
    , m_beginTime(std::numeric_limits<double>::quiet_NaN())
{
}

CAAnimation::~CAAnimation() = default;

CALayer* CAAnimation::layer() const { return m_layer.get(); }

CAAnimationValue CAAnimation::valueAt(double time) const
{
    double elapsed = time - m_beginTime - m_delay;
    // Written as a negation so that NaN lands here too: the begin time is NaN until start() sets
    // it, and an animation not yet started shows its from value. The same holds during the delay.
    if (!(elapsed > 0))
        return m_from;
    if (elapsed >= m_duration)
        return m_to;
    return quartz::interpolate(m_from, m_to, progressAt(elapsed));
}

void CAAnimation::start(CALayer* layer)
{
    CAClock& clock = CAClock::shared();
    m_layer = layer;
    m_beginTime = clock.now();
    m_state = State::Running;
    m_drawing = true;
    clock.animationStartedRunning();
    // The closure holds a strong reference, so a pending timer keeps the animation alive even if
    // nobody else does.
    m_endTimer = clock.scheduleAt(endTime(), [self = Ref<CAAnimation>(this)] { self->reachEnd(); });
}

void CAAnimation::stopDrawing()
{
    // The flag matches each stop to the one start counted by the clock; without it, stopping the
    // drawing before the end would be counted twice.
    if (!m_drawing)
        return;
    m_drawing = false;
    CAClock::shared().animationStoppedRunning();
}

void CAAnimation::endEarly()
{
    if (m_state != State::Running)
        return;
    stopDrawing();
    CAClock::shared().cancel(m_endTimer);
    m_state = State::Ended;
    m_finished = false;
    if (m_group) {
        Ref<CAAnimationGroup> group = m_group;
        // The group hears of this through a clock entry due now instead of a direct call, and the
        // closure keeps the group alive until then.
        CAClock::shared().scheduleAt(CAClock::shared().now(), [group] { group->memberEnded(false); });
    }
}

void CAAnimation::reachEnd()
{
    if (m_state != State::Running)
        return;
    // Keeps the animation alive while its layer lets go of it.
    Ref<CAAnimation> keep = this;
    stopDrawing();
    // The state changes before the layer and the group are called, so an endEarly() made from
    // either finds the animation ended and returns.
    m_state = State::Ended;
    m_finished = true;
    if (Ref<CALayer> layer = m_layer.strong())
        layer->animationEnded(this);
    if (m_group)
        m_group->memberEnded(true);
}
