#pragma once

// The one clock. Every animation, delay and completion in the process is timed by it, and it
// only moves when it is told to: the simulator advances it by a scenario's time or by the wall
// clock, tests advance it explicitly, and nothing ever sleeps.
//
//     CAClock& clock = CAClock::shared();
//     clock.scheduleAfter(0.2, [&clock] { clock.scheduleAfter(0.1, [] { }); });
//     clock.advanceBy(0.5); // runs the first block at 0.2, then what it scheduled, at 0.3
//
// Advancing runs every callback that falls due on the way, in time order and, for equal
// times, in the order they were scheduled; while a callback runs, now() is its due time. A
// callback scheduled during the advance runs in the same advance if it falls due by the
// target time. Time starts at 0 and never goes back.
//
// Due times are compared to the nanosecond, so that times meant to be equal but reached by
// different sums (a delay of 0.2 plus a duration of 0.7, and a duration of 0.9) tie, and run
// in scheduling order, instead of being ordered by rounding errors.
//
// Pitfall: advancing from inside a callback is refused (with a diagnostic line), since the
// outer advance is already on its way to its own target.
//
// Idle work is what may wait until nothing drawn is changing: putting pictures away that no
// frame needs soon. It runs at the end of the first advance that leaves no animation running,
// after every callback due in it, so that the frames an animation needs are never made to
// wait for it:
//
//     CAClock& clock = CAClock::shared();
//     int packed = 0;
//     clock.scheduleWhenIdle([&packed] { ++packed; }); // putting an old picture away
//     clock.advanceBy(1.0 / 120); // runs it, unless an animation is still running

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class CAClock {
public:
    using TimerID = std::uint64_t;

    // The process's clock.
    static CAClock& shared();

    CAClock() = default;
    CAClock(const CAClock&) = delete;
    CAClock& operator=(const CAClock&) = delete;

    // Seconds since the clock started.
    double now() const { return m_now; }

    // Runs what falls due up to `time` and stops there. A time in the past counts as now; one
    // that is not finite changes nothing.
    void advanceTo(double time);
    void advanceBy(double interval);

    // Runs the callback once, when the clock reaches `time`; a time already past counts as now
    // (the callback then runs at the next advance, even one by 0). Answers an id for cancel().
    TimerID scheduleAt(double time, std::function<void()>);
    TimerID scheduleAfter(double interval, std::function<void()>);
    // Whether a callback that had not run yet was cancelled.
    bool cancel(TimerID);

    // Runs the callback once, at the end of the first advance after which nothing is animating
    // (an advance by 0 will do when nothing is). Idle work runs in the order it was scheduled;
    // work scheduled while idle work runs waits for the next idle moment. It is not a timer:
    // nextDueTime() and pendingCount() do not count it.
    void scheduleWhenIdle(std::function<void()>);
    std::size_t idleWorkCount() const { return m_idleWork.size(); }

    // When the next callback falls due, if any is waiting.
    std::optional<double> nextDueTime() const;
    std::size_t pendingCount() const { return m_timers.size(); }

    // Whether anything drawn is changing: an animation that is running (or waiting out its
    // delay) and still decides what its layer shows. A window draws while this is true and
    // otherwise sleeps until nextDueTime() or the next event.
    bool hasRunningAnimations() const { return m_runningAnimations > 0; }

    // Kept by the animations themselves as they start and stop deciding what is drawn.
    void animationStartedRunning() { ++m_runningAnimations; }
    void animationStoppedRunning() { --m_runningAnimations; }

private:
    using Tick = std::int64_t;
    static Tick tickOf(double time);

    struct Key {
        Tick tick;
        TimerID id;
        friend bool operator<(const Key& a, const Key& b) { return a.tick < b.tick || (a.tick == b.tick && a.id < b.id); }
    };
    struct Timer {
        double time;
        std::function<void()> callback;
    };

    double m_now { 0 };
    TimerID m_nextID { 1 };
    bool m_advancing { false };
    std::size_t m_runningAnimations { 0 };
    std::map<Key, Timer> m_timers;
    std::unordered_map<TimerID, Tick> m_dueTicks;
    std::vector<std::function<void()>> m_idleWork;
};
