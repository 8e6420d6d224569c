#pragma once

// Takes the lines written to the system log (NSLog and the toolkit's own lines) for as long as
// the object lives, in place of standard error, and puts the previous observer back when it
// goes, also when a failed ASSERT leaves the test early:
//
//     support::SystemLogCapture log;
//     NSLog(NS("%d"), 7);
//     EXPECT_EQ(log.lines, std::vector<std::string> { "7" });
//
// Like DiagnosticCapture it belongs to one scope and cannot be copied or moved.

#include <foundation/NSLog.h>

#include <string>
#include <string_view>
#include <vector>

namespace support {

class SystemLogCapture {
public:
    SystemLogCapture()
        : m_previous(ns::setSystemLogObserver([this](std::string_view line) { lines.emplace_back(line); }))
    {
    }
    ~SystemLogCapture() { stop(); }
    SystemLogCapture(const SystemLogCapture&) = delete;
    SystemLogCapture& operator=(const SystemLogCapture&) = delete;

    // Puts the previous observer back now, for a test that checks the lines before it ends;
    // the lines stay.
    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        ns::setSystemLogObserver(std::move(m_previous));
    }

    std::vector<std::string> lines;

private:
    bool m_stopped { false };
    ns::SystemLogObserver m_previous;
};

}
