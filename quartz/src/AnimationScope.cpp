/*
 * Keeps a stack of open animation scopes and turns their timing into animations. A scope pushes
 * itself when constructed and takes itself off when destroyed, so current() is the innermost one
 * still open, and a scope without animation covers an animating one around it. Closing an
 * animating scope seals its group, which then takes no more members and can complete. The stack is
 * shared by the whole process without locking, so scopes have to open and close on one thread.
 */
#include <quartz/AnimationScope.h>
#include <quartz/BasicAnimation.h>
#include <quartz/SpringAnimation.h>

#include <algorithm>
#include <cassert>
#include <vector>

namespace {

std::vector<CAAnimationScope*>& openScopes()
{
    // The vector is never deleted, so a scope that closes while static objects are being destroyed
    // at exit still finds it.
    static auto* scopes = new std::vector<CAAnimationScope*>();
    return *scopes;
}

}

CAAnimationTiming CAAnimationTiming::basic(double duration, double delay, CAMediaTimingFunction timingFunction, unsigned long options)
{
    CAAnimationTiming timing;
    timing.duration = duration;
    timing.delay = delay;
    timing.timingFunction = timingFunction;
    timing.options = options;
    return timing;
}

CAAnimationTiming CAAnimationTiming::springWithDamping(
    double duration, double delay, double dampingRatio, double initialVelocity, unsigned long options)
{
    CAAnimationTiming timing;
    timing.duration = duration;
    timing.delay = delay;
    timing.spring = true;
    timing.dampingRatio = dampingRatio;
    timing.initialVelocity = initialVelocity;
    timing.options = options;
    return timing;
}

Ref<CAAnimation> CAAnimationTiming::makeAnimation(CALayerProperty property, const CAAnimationValue& from, const CAAnimationValue& to) const
{
    // A spring takes no timing function, since its own motion gives the progress; the curve goes
    // only to the basic animation.
    if (spring)
        return make<CASpringAnimation>(property, from, to, duration, delay, dampingRatio, initialVelocity, options);
    return make<CABasicAnimation>(property, from, to, duration, delay, timingFunction, options);
}

CAAnimationScope::CAAnimationScope(const CAAnimationTiming& timing, CAAnimationGroup::Completion completion)
    : m_timing(timing)
    , m_animates(true)
    , m_group(make<CAAnimationGroup>(std::move(completion)))
{
    openScopes().push_back(this);
}

CAAnimationScope::CAAnimationScope(WithoutAnimation)
    : m_animates(false)
{
    openScopes().push_back(this);
}

CAAnimationScope::~CAAnimationScope()
{
    auto& scopes = openScopes();
    // The assertion vanishes when NDEBUG is defined, which is why the removal below searches for
    // this scope instead of popping the last one.
    assert(!scopes.empty() && scopes.back() == this && "animation scopes close in the reverse order of opening");
    // Out of order or not, a closed scope never stays on the stack.
    if (auto found = std::find(scopes.begin(), scopes.end(), this); found != scopes.end())
        scopes.erase(found);
    // A scope opened without animation has no group to seal.
    if (m_group)
        m_group->seal();
}

CAAnimationScope* CAAnimationScope::current()
{
    auto& scopes = openScopes();
    return scopes.empty() ? nullptr : scopes.back();
}
