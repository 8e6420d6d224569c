#pragma once

// The simulator's trace: JSON Lines, one event an object, each with the virtual time "t" and
// its "event" name first. Every line is written and flushed as it happens, so the trace stays
// complete and valid even when a later step fails or the process dies.

#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace sbsim {

class Trace {
public:
    using Clock = std::function<double()>;

    Trace(std::ostream& out, Clock clock)
        : m_out(out)
        , m_clock(std::move(clock))
    {
    }

    // Writes {"t": now, "event": name, ...fields}.
    void event(const std::string& name, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());

    // Why the first line that could not be written failed, in the system's words ("No space
    // left on device"); empty while every line was written.
    const std::string& failure() const { return m_failure; }

    // Observers (the window's side panel) see each line as it is written.
    void setObserver(std::function<void(const std::string& line)> observer) { m_observer = std::move(observer); }

    // Virtual seconds as the trace writes them: rounded to the microsecond, so that sums of
    // binary fractions do not show as 0.30000000000000004.
    static double roundTime(double seconds);

private:
    std::ostream& m_out;
    Clock m_clock;
    std::function<void(const std::string&)> m_observer;
    std::string m_failure;
};

}
