#pragma once

// Takes the lines that one of the process's line sinks (the run time's diagnostics, the system
// log) would write, for as long as the object lives, and puts the previous sink back when it
// goes, also when a failed ASSERT leaves the test early. `install` sets a sink and returns the
// one it replaced, as rt::setDiagnosticHandler and ns::setSystemLogObserver do; see
// DiagnosticCapture.h and SystemLogCapture.h for the two in use.
//
// A capture is for one scope: it cannot be copied or moved, since the sink it installs writes
// into this very object.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support {

template<auto install> class LineCapture {
public:
    LineCapture()
        : m_previous(install([this](std::string_view line) { lines.emplace_back(line); }))
    {
    }
    ~LineCapture() { stop(); }
    LineCapture(const LineCapture&) = delete;
    LineCapture& operator=(const LineCapture&) = delete;

    // Puts the previous sink back now, for a test that checks the lines before it ends; the
    // lines stay.
    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        install(std::move(m_previous));
    }

    std::vector<std::string> lines;

private:
    bool m_stopped { false };
    decltype(install(nullptr)) m_previous;
};

}
