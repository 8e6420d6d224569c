#pragma once

// An animation of one property of one layer, timed by the clock. Layers make them when a
// property changes inside an animation scope (AnimationScope.h); the kinds are basic
// animations along a timing curve (BasicAnimation.h) and springs (SpringAnimation.h).
//
// The life of an animation: it waits until a layer takes it; the layer stamps it with the
// clock's time as its begin time, and from then on it draws its start value through its delay,
// then the values along its progress, until begin + delay + duration. There it ends, as
// finished. It can also end early, not finished, when its layer's animations are removed or
// its layer dies.
//
// While it runs, it decides what its layer draws for its property only as long as nothing
// newer has taken over: a newer animation of the property, or the property being set outside
// any animation, stops it drawing. It still runs to its end, so that whoever waits for it (its
// group's completion) hears of it at the time it was promised, as finished.

#include <quartz/AnimationValue.h>
#include <quartz/Clock.h>
#include <runtime/Object.h>
#include <runtime/WeakRef.h>

class CALayer;
class CAAnimationGroup;

class CAAnimation : public Object {
public:
    static Class staticClass();
    ~CAAnimation() override;

    enum class State {
        Waiting, // not on a layer yet
        Running, // on a layer, before its end time
        Ended,
    };

    CALayerProperty property() const { return m_property; }
    const char* keyPath() const { return quartz::keyPathOf(m_property); }
    const CAAnimationValue& fromValue() const { return m_from; }
    const CAAnimationValue& toValue() const { return m_to; }
    double duration() const { return m_duration; }
    double delay() const { return m_delay; }
    // The view toolkit's option bits the animation was made with, kept for the record.
    unsigned long options() const { return m_options; }

    // The clock's time when a layer took the animation; not a number before that.
    double beginTime() const { return m_beginTime; }
    double endTime() const { return m_beginTime + m_delay + m_duration; }

    State state() const { return m_state; }
    // Whether it ran to its end; false until it has ended.
    bool isFinished() const { return m_finished; }
    // Whether it still decides what its layer draws for its property.
    bool isDrawing() const { return m_drawing; }
    bool drawsAt(double time) const { return m_drawing && time < endTime(); }

    CALayer* layer() const;
    CAAnimationGroup* group() const { return m_group.get(); }

    // The value it draws at the clock time: the start value until its delay is over, then the
    // value at its progress.
    CAAnimationValue valueAt(double time) const;
    // How far along its values it is `elapsed` seconds after its delay: 0 at 0, 1 at its
    // duration. Springs pass 1 and come back.
    virtual double progressAt(double elapsed) const = 0;

protected:
    // Durations and delays that are negative or not a number count as 0.
    CAAnimation(CALayerProperty, CAAnimationValue from, CAAnimationValue to, double duration, double delay, unsigned long options);

private:
    friend class CALayer;
    friend class CAAnimationGroup;

    // Called by the layer that takes it.
    void start(CALayer*);
    // Called when something newer decides what is drawn.
    void stopDrawing();
    // Called when the layer's animations are removed or the layer dies: ends now, not
    // finished. The group hears of it through the clock, at the current time.
    void endEarly();
    void reachEnd();

    CALayerProperty m_property;
    CAAnimationValue m_from;
    CAAnimationValue m_to;
    double m_duration;
    double m_delay;
    unsigned long m_options;
    double m_beginTime;
    State m_state { State::Waiting };
    bool m_finished { false };
    bool m_drawing { false };
    CAClock::TimerID m_endTimer { 0 };
    WeakRef<CALayer> m_layer;
    Ref<CAAnimationGroup> m_group;
};
