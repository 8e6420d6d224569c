#pragma once

// Animation scopes: while one is open, every change of an animatable layer property becomes
// an animation from what is drawn now to the new value, timed as the scope says, and a member
// of the scope's group. This is what the view toolkit's animation calls stand on:
//
//     void settle(CALayer* layer)
//     {
//         CAAnimationScope scope(CAAnimationTiming::springWithDamping(0.7, 0.2, 0.6, 1.0, 65536), [](bool) { });
//         layer->setOpacity(1);                         // model value 1 at once; drawn value follows
//         layer->setAffineTransform(CGAffineTransformIdentity);
//     } // closing the scope seals its group
//
// The model value changes as soon as the property is set; only what is drawn follows the
// animation. A change outside any scope (or inside a scope made WithoutAnimation) is drawn at
// once. Setting a property to the value it already has still animates, as on the platform, so
// the completion waits for the duration.
//
// Scopes nest; the innermost decides. Close them in the reverse order of opening, as a C++
// block does.

#include <quartz/AnimationGroup.h>
#include <quartz/AnimationValue.h>
#include <quartz/TimingFunction.h>

class CAAnimation;

struct CAAnimationTiming {
    double duration { 0.2 };
    double delay { 0 };
    CAMediaTimingFunction timingFunction { CAMediaTimingFunction::easeInEaseOut() };
    bool spring { false };
    double dampingRatio { 1 };
    double initialVelocity { 0 };
    // The view toolkit's option bits, kept in each animation for the record.
    unsigned long options { 0 };

    static CAAnimationTiming basic(
        double duration, double delay = 0, CAMediaTimingFunction = CAMediaTimingFunction::easeInEaseOut(), unsigned long options = 0);
    static CAAnimationTiming springWithDamping(
        double duration, double delay, double dampingRatio, double initialVelocity, unsigned long options = 0);

    // A basic or spring animation of the property with this timing.
    Ref<CAAnimation> makeAnimation(CALayerProperty, const CAAnimationValue& from, const CAAnimationValue& to) const;
};

class CAAnimationScope {
public:
    CAAnimationScope(const CAAnimationTiming&, CAAnimationGroup::Completion = {});
    // A scope in which changes are drawn at once, as outside any scope.
    struct WithoutAnimation { };
    explicit CAAnimationScope(WithoutAnimation);
    ~CAAnimationScope();

    CAAnimationScope(const CAAnimationScope&) = delete;
    CAAnimationScope& operator=(const CAAnimationScope&) = delete;

    // The innermost open scope, or null.
    static CAAnimationScope* current();

    bool animates() const { return m_animates; }
    const CAAnimationTiming& timing() const { return m_timing; }
    // The group of the animations made in the scope; null in a scope without animation.
    CAAnimationGroup* group() const { return m_group.get(); }

private:
    CAAnimationTiming m_timing;
    bool m_animates;
    Ref<CAAnimationGroup> m_group;
};
