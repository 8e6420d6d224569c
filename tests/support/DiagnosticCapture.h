#pragma once

// Takes the lines of the run time's diagnostics for as long as the object lives, and puts the
// previous handler back when it goes, also when a failed ASSERT leaves the test early:
//
//     support::DiagnosticCapture diagnostics;
//     msgSend<void>(object, NIM_SEL("unknown"));
//     EXPECT_THAT(diagnostics.lines, ElementsAre(HasSubstr("unrecognized selector")));
//
// A capture is for one scope: it cannot be copied or moved, since the handler it installs
// writes into this very object.

#include <runtime/Diagnostics.h>

#include <string>
#include <string_view>
#include <vector>

namespace support {

class DiagnosticCapture {
public:
    DiagnosticCapture()
        : m_previous(rt::setDiagnosticHandler([this](std::string_view line) { lines.emplace_back(line); }))
    {
    }
    ~DiagnosticCapture() { stop(); }
    DiagnosticCapture(const DiagnosticCapture&) = delete;
    DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

    // Puts the previous handler back now, for a test that checks the lines before it ends;
    // the lines stay.
    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        rt::setDiagnosticHandler(std::move(m_previous));
    }

    std::vector<std::string> lines;

private:
    bool m_stopped { false };
    rt::DiagnosticHandler m_previous;
};

}
