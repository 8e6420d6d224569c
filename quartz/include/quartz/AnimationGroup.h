#pragma once

// One completion for a set of animations, as the view toolkit gives one completion to all
// the animations that one animation block starts. (Not the platform's CAAnimationGroup, which
// nests animations in another; this one only waits for them.)
//
//     void fadeAndMove(CAAnimation* fade, CAAnimation* move)
//     {
//         Ref<CAAnimationGroup> group = make<CAAnimationGroup>([](bool finished) { NSLog(NS("done, finished %d"), finished); });
//         group->addAnimation(fade);
//         group->addAnimation(move);
//         group->seal();
//     }
//
// The completion runs once, when the group is sealed and its last member has ended: from the
// clock, at that member's end time (or at the current time when a member was removed). It is
// told `finished` when every member ran to its end. A group sealed with no members, or with
// only members that have already ended, completes at the clock's current time, at the next
// advance.

#include <runtime/Object.h>

#include <cstddef>
#include <functional>

class CAAnimation;

class CAAnimationGroup final : public Object {
public:
    using Completion = std::function<void(bool finished)>;

    static Class staticClass();

    explicit CAAnimationGroup(Completion = {});

    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    // Refused, with a diagnostic line, once the group is sealed or when the animation is in a
    // group already.
    bool addAnimation(CAAnimation*);
    void seal();

    bool isSealed() const { return m_sealed; }
    bool isComplete() const { return m_complete; }
    std::size_t memberCount() const { return m_members; }
    std::size_t endedCount() const { return m_ended; }

private:
    friend class CAAnimation;
    void memberEnded(bool finished);
    void complete();
    void completeOnTheClock();

    Completion m_completion;
    std::size_t m_members { 0 };
    std::size_t m_ended { 0 };
    bool m_allFinished { true };
    bool m_sealed { false };
    bool m_complete { false };
    bool m_completionScheduled { false };
};
