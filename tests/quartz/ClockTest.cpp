/*
 * Moves a clock by hand and checks which callbacks run, in what order and at what time. Callbacks
 * run only during an advance: timers one after another at their due times, then idle work at the
 * end if no animation is running. Each noted callback logs its name with the clock's time, so one
 * comparison covers both order and moment. An advance from inside a callback is refused, so
 * callbacks ask for later work by scheduling it.
 */
#include <quartz/Clock.h>
#include <runtime/Diagnostics.h>
#include <support/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Each test has a clock of its own, so nothing that one leaves behind runs in another.
class Clock : public testing::Test {
protected:
    CAClock clock;
    std::vector<std::string> log;

    std::function<void()> note(std::string name)
    {
        // The time is read when the callback runs, not when it is scheduled. to_string writes six
        // decimals and the first four characters are kept, so 0.3 becomes 0.30. From 10 on, only
        // one decimal would be left.
        return [this, name] { log.push_back(name + "@" + std::to_string(clock.now()).substr(0, 4)); };
    }
};

TEST_F(Clock, StartsAtZeroAndMovesOnlyWhenTold)
{
    EXPECT_EQ(clock.now(), 0);
    clock.advanceBy(0.25);
    EXPECT_EQ(clock.now(), 0.25);
    clock.advanceTo(1);
    EXPECT_EQ(clock.now(), 1);
    clock.advanceTo(0.5);
    EXPECT_EQ(clock.now(), 1) << "time never goes back";
    clock.advanceBy(-1);
    EXPECT_EQ(clock.now(), 1);
    clock.advanceTo(std::nan(""));
    clock.advanceTo(INFINITY);
    EXPECT_EQ(clock.now(), 1) << "a target that is not finite changes nothing";
}

TEST_F(Clock, RunsCallbacksInTimeOrderAndTiesInSchedulingOrder)
{
    // Scheduled out of order on purpose. c and d share a due time, and c runs first because it was
    // scheduled first.
    clock.scheduleAt(0.3, note("c"));
    clock.scheduleAt(0.1, note("a"));
    clock.scheduleAt(0.3, note("d"));
    clock.scheduleAt(0.2, note("b"));
    clock.scheduleAt(0.5, note("later"));
    clock.advanceTo(0.4);
    EXPECT_EQ(log, (std::vector<std::string> { "a@0.10", "b@0.20", "c@0.30", "d@0.30" })) << "each runs with now() at its due time";
    // The clock ends at the target, not at the last due time it passed.
    EXPECT_EQ(clock.now(), 0.4);
    ASSERT_TRUE(clock.nextDueTime());
    EXPECT_EQ(*clock.nextDueTime(), 0.5);
}

TEST_F(Clock, TimesThatDifferOnlyByRoundingTie)
{
    // 0.2 + 0.7 is 0.8999999999999999 in doubles: the same moment as 0.9 for the clock, so the
    // two run in the order they were scheduled.
    ASSERT_LT(0.2 + 0.7, 0.9);
    clock.scheduleAt(0.9, note("first"));
    // As a plain double this is the earlier of the two, so an exact comparison of times would run
    // it before "first".
    clock.scheduleAt(0.2 + 0.7, note("second"));
    clock.scheduleAt(0.9 + 2e-9, note("later"));
    clock.advanceTo(1);
    EXPECT_EQ(log, (std::vector<std::string> { "first@0.90", "second@0.90", "later@0.90" }));
}

TEST_F(Clock, RunsWhatCallbacksScheduleWhenItFallsDueInTheSameAdvance)
{
    struct Case {
        const char* name;
        // Counts from 0.1, when the outer callback runs: 0.9 falls due at the target of 1.0, and
        // 1.0 falls due at 1.1, beyond it.
        double nestedDelay;
        double target;
        std::vector<std::string> expected;
    } cases[] = {
        { "fallsDueBeforeTheTarget", 0.2, 1.0, { "outer@0.10", "inner@0.30", "after@0.50" } },
        { "fallsDueAtTheTarget", 0.9, 1.0, { "outer@0.10", "after@0.50", "inner@1.00" } },
        { "fallsDueAfterTheTarget", 1.0, 1.0, { "outer@0.10", "after@0.50" } },
        // Scheduled for now while the clock stands at 0.1: it runs next, before the later one.
        { "fallsDueAtOnce", 0.0, 1.0, { "outer@0.10", "inner@0.10", "after@0.50" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh clock starts at 0 and has no inner callback left over from the case before.
        CAClock own;
        std::vector<std::string> seen;
        auto noteOn = [&](std::string name) { return [&, name] { seen.push_back(name + "@" + std::to_string(own.now()).substr(0, 4)); }; };
        double start = own.now();
        own.scheduleAt(start + 0.1, [&, noteOn] {
            noteOn("outer")();
            // Adds to the timers while the clock is working through them, so the advance has to
            // look again for the earliest one after each callback.
            own.scheduleAfter(c.nestedDelay, noteOn("inner"));
        });
        own.scheduleAt(start + 0.5, noteOn("after"));
        own.advanceTo(c.target);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(Clock, ChainsOfCallbacksRunToTheTarget)
{
    // A callback that schedules the next link 0.1 s on: an advance by 1 s runs ten links.
    int links = 0;
    // The function refers to itself by reference, so it has to outlive every advance that may run
    // a link.
    std::function<void()> link = [&] {
        ++links;
        clock.scheduleAfter(0.1, link);
    };
    clock.scheduleAfter(0.1, link);
    // Half a step beyond the tenth link, because ten summed steps of 0.1 need not give exactly 1.
    // The eleventh link, due at about 1.1, stays pending.
    clock.advanceBy(1.05);
    EXPECT_EQ(links, 10);
}

TEST_F(Clock, PastTimesCountAsNowAndRunAtTheNextAdvance)
{
    clock.advanceTo(2);
    clock.scheduleAt(1, note("late"));
    EXPECT_TRUE(log.empty()) << "scheduling never runs anything by itself";
    // The due time asked for was 1, but the clock already stands at 2, so it is moved up to the
    // present.
    EXPECT_EQ(*clock.nextDueTime(), 2);
    clock.advanceBy(0);
    EXPECT_EQ(log, (std::vector<std::string> { "late@2.00" }));
    clock.scheduleAt(2, note("now"));
    // The target is ignored as a time, since it lies in the past, but the advance still runs what
    // is due at 2.
    clock.advanceTo(1.5);
    EXPECT_EQ(log, (std::vector<std::string> { "late@2.00", "now@2.00" })) << "an advance to the past is one to the present";
    EXPECT_EQ(clock.now(), 2);
}

TEST_F(Clock, CancelledCallbacksDoNotRun)
{
    CAClock::TimerID first = clock.scheduleAt(0.1, note("first"));
    clock.scheduleAt(0.2, note("second"));
    // The result tells whether there was still something to cancel, which is why the second call
    // returns false.
    EXPECT_TRUE(clock.cancel(first));
    EXPECT_FALSE(clock.cancel(first)) << "a callback is cancelled once";
    clock.advanceTo(1);
    EXPECT_EQ(log, (std::vector<std::string> { "second@0.20" }));
    EXPECT_FALSE(clock.nextDueTime());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(Clock, RefusesToAdvanceFromInsideACallback)
{
    support::DiagnosticCapture diagnostics;
    // The inner call reports the refusal and returns without touching the time. Otherwise the
    // clock would reach 5 in the middle of the outer advance.
    clock.scheduleAt(0.1, [&] { clock.advanceTo(5); });
    clock.scheduleAt(0.2, note("next"));
    clock.advanceTo(0.3);
    diagnostics.stop();
    EXPECT_EQ(clock.now(), 0.3);
    EXPECT_EQ(log, (std::vector<std::string> { "next@0.20" })) << "the outer advance went on to its own target";
    ASSERT_EQ(diagnostics.lines.size(), 1u);
    EXPECT_EQ(diagnostics.lines[0], "CAClock: advancing the clock from inside one of its callbacks is refused");
}

TEST_F(Clock, IdleWorkWaitsForAnAdvanceThatLeavesNothingAnimating)
{
    clock.scheduleAt(0.5, note("animation ends"));
    // Scheduled after the note for the same moment, so it runs second. The clock then has nothing
    // animating, but idle work still waits until the advance has reached its target, hence 1.00 in
    // the log and not 0.50.
    clock.scheduleAt(0.5, [this] { clock.animationStoppedRunning(); });
    // Start and stop are reported by hand here, in place of a real animation, and have to come in
    // pairs.
    clock.animationStartedRunning();
    clock.scheduleWhenIdle(note("idle"));
    clock.scheduleWhenIdle(note("idle too"));
    EXPECT_EQ(clock.idleWorkCount(), 2u);
    EXPECT_EQ(clock.pendingCount(), 2u) << "idle work is no timer";

    clock.advanceTo(0.25);
    EXPECT_TRUE(log.empty()) << "an animation is still running";
    clock.advanceTo(1);
    EXPECT_EQ(log, (std::vector<std::string> { "animation ends@0.50", "idle@1.00", "idle too@1.00" }))
        << "at the end of the advance, after what fell due in it, in the order scheduled";
    EXPECT_EQ(clock.idleWorkCount(), 0u);

    log.clear();
    clock.advanceBy(0);
    EXPECT_TRUE(log.empty()) << "idle work runs once";
}

TEST_F(Clock, IdleWorkScheduledByIdleWorkWaitsForTheNextIdleMoment)
{
    support::DiagnosticCapture diagnostics;
    clock.scheduleWhenIdle([this] {
        note("first")();
        // Scheduled while idle work is running, so it is left for the next advance. Were it run in
        // the same one, idle work that kept rescheduling itself would never let the advance end.
        clock.scheduleWhenIdle(note("second"));
        // Idle work counts as a callback, so this is refused too: the clock stays at 0 and the
        // refusal shows up in the diagnostics.
        clock.advanceBy(1);
    });
    clock.advanceBy(0);
    EXPECT_EQ(log, (std::vector<std::string> { "first@0.00" }));
    EXPECT_EQ(clock.now(), 0) << "idle work does not move the clock";
    clock.advanceBy(0.5);
    EXPECT_EQ(log, (std::vector<std::string> { "first@0.00", "second@0.50" }));
    diagnostics.stop();
    EXPECT_EQ(diagnostics.lines, (std::vector<std::string> { "CAClock: advancing the clock from inside one of its callbacks is refused" }));
}

}
