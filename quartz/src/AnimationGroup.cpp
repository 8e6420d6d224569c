/*
 * Counts the animations of a group and calls its completion once, after the group is sealed and as
 * many members have ended as were added. Members report through memberEnded(), which completes
 * directly, while seal() goes through the clock when nothing is left to wait for. The completion
 * gets true only if every member finished.
 */
#include <quartz/Animation.h>
#include <quartz/AnimationGroup.h>
#include <quartz/Clock.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>

Class CAAnimationGroup::staticClass()
{
    static Class cls = rt::ClassBuilder<CAAnimationGroup>("CAAnimationGroup", Object::staticClass()).build();
    return cls;
}

CAAnimationGroup::CAAnimationGroup(Completion completion)
    : m_completion(std::move(completion))
{
}

bool CAAnimationGroup::addAnimation(CAAnimation* animation)
{
    if (!animation)
        return false;
    if (m_sealed) {
        rt::reportDiagnostic("CAAnimationGroup: an animation was added after the group was sealed; refused");
        return false;
    }
    if (animation->m_group) {
        rt::reportDiagnostic("CAAnimationGroup: an animation was added to a second group; refused");
        return false;
    }
    animation->m_group = this;
    ++m_members;
    // A member that ended before joining had no group to tell, so its end is counted here;
    // otherwise the two counts would never meet.
    if (animation->state() == CAAnimation::State::Ended) {
        ++m_ended;
        m_allFinished = m_allFinished && animation->isFinished();
    }
    return true;
}

void CAAnimationGroup::seal()
{
    if (m_sealed)
        return;
    m_sealed = true;
    // An empty group matches at 0 of 0, so its completion still runs.
    if (m_ended == m_members)
        completeOnTheClock();
}

void CAAnimationGroup::memberEnded(bool finished)
{
    ++m_ended;
    m_allFinished = m_allFinished && finished;
    // Counts can match while more members are still to come: one added and already ended gives 1
    // of 1. Only the seal makes the match final.
    if (m_sealed && m_ended == m_members)
        complete();
}

void CAAnimationGroup::completeOnTheClock()
{
    if (m_completionScheduled)
        return;
    m_completionScheduled = true;
    CAClock::shared().scheduleAt(CAClock::shared().now(), [self = Ref<CAAnimationGroup>(this)] { self->complete(); });
}

void CAAnimationGroup::complete()
{
    if (m_complete)
        return;
    m_complete = true;
    // The completion may be what keeps its captures alive; it is let go of once it has run.
    Completion completion = std::move(m_completion);
    // A move need not leave the source empty, so the member is cleared explicitly.
    m_completion = nullptr;
    if (completion)
        completion(m_allFinished);
}
