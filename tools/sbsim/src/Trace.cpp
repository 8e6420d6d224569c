#include "Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace sbsim {

double Trace::roundTime(double seconds) { return std::round(seconds * 1e6) / 1e6; }

void Trace::event(const std::string& name, const nlohmann::ordered_json& fields)
{
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    double t = roundTime(m_clock ? m_clock() : 0);
    // Whole seconds are written as integers ("t":2, not "t":2.0), as the format's examples are.
    if (t == std::floor(t) && std::fabs(t) < 1e15)
        line["t"] = static_cast<std::int64_t>(t);
    else
        line["t"] = t;
    line["event"] = name;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        line[it.key()] = it.value();
    // Text from the extension or a scenario may hold any bytes; replace what is not UTF-8
    // rather than fail in the middle of a trace.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    errno = 0;
    m_out << text << '\n';
    m_out.flush();
    if (!m_out && m_failure.empty())
        m_failure = errno ? std::strerror(errno) : "the output refused it";
    if (m_observer)
        m_observer(text);
}

}
