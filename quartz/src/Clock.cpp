#include <quartz/Clock.h>
#include <runtime/Diagnostics.h>

#include <algorithm>
#include <cmath>

CAClock& CAClock::shared()
{
    static CAClock* clock = new CAClock();
    return *clock;
}

CAClock::Tick CAClock::tickOf(double time)
{
    // Times beyond a few centuries of nanoseconds all sort last.
    constexpr double limit = 9e18;
    double nanoseconds = time * 1e9;
    if (!(nanoseconds < limit))
        return static_cast<Tick>(limit);
    return std::llround(nanoseconds);
}

void CAClock::advanceTo(double time)
{
    rt::assertMainThread();
    if (m_advancing) {
        rt::reportDiagnostic("CAClock: advancing the clock from inside one of its callbacks is refused");
        return;
    }
    if (!std::isfinite(time))
        return;
    // A target in the past is the present: what is due now still runs.
    time = std::max(time, m_now);
    m_advancing = true;
    // Each round takes the earliest callback afresh, so that one scheduled by a callback that
    // just ran is seen in its place.
    Tick target = tickOf(time);
    while (!m_timers.empty() && m_timers.begin()->first.tick <= target) {
        auto first = m_timers.begin();
        // Within a tick the exact times may differ by a rounding error; time still never
        // goes back.
        m_now = std::max(m_now, first->second.time);
        std::function<void()> callback = std::move(first->second.callback);
        m_dueTicks.erase(first->first.id);
        m_timers.erase(first);
        callback();
    }
    m_now = std::max(m_now, time);
    // Still marked as advancing: idle work may schedule, but not move the clock itself.
    if (!hasRunningAnimations() && !m_idleWork.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(m_idleWork);
        for (auto& callback : work)
            callback();
    }
    m_advancing = false;
}

void CAClock::advanceBy(double interval)
{
    if (interval >= 0)
        advanceTo(m_now + interval);
}

CAClock::TimerID CAClock::scheduleAt(double time, std::function<void()> callback)
{
    rt::assertMainThread();
    if (!(time > m_now))
        time = m_now;
    TimerID id = m_nextID++;
    Tick tick = tickOf(time);
    m_timers.emplace(Key { tick, id }, Timer { time, std::move(callback) });
    m_dueTicks.emplace(id, tick);
    return id;
}

CAClock::TimerID CAClock::scheduleAfter(double interval, std::function<void()> callback)
{
    return scheduleAt(m_now + (interval > 0 ? interval : 0), std::move(callback));
}

bool CAClock::cancel(TimerID id)
{
    auto found = m_dueTicks.find(id);
    if (found == m_dueTicks.end())
        return false;
    m_timers.erase(Key { found->second, id });
    m_dueTicks.erase(found);
    return true;
}

void CAClock::scheduleWhenIdle(std::function<void()> callback)
{
    rt::assertMainThread();
    m_idleWork.push_back(std::move(callback));
}

std::optional<double> CAClock::nextDueTime() const
{
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->second.time;
}
