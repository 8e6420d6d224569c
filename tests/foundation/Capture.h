#pragma once

// Catches the lines that the run time's diagnostics and the system log write while a test
// runs, and restores the previous handlers afterwards.

#include <foundation/NSLog.h>
#include <runtime/Diagnostics.h>

#include <string>
#include <vector>

struct DiagnosticCapture {
    DiagnosticCapture()
        : previous(rt::setDiagnosticHandler([this](std::string_view line) { lines.emplace_back(line); }))
    {
    }
    ~DiagnosticCapture() { rt::setDiagnosticHandler(std::move(previous)); }

    std::vector<std::string> lines;
    rt::DiagnosticHandler previous;
};

struct SystemLogCapture {
    SystemLogCapture()
        : previous(ns::setSystemLogObserver([this](std::string_view line) { lines.emplace_back(line); }))
    {
    }
    ~SystemLogCapture() { ns::setSystemLogObserver(std::move(previous)); }

    std::vector<std::string> lines;
    ns::SystemLogObserver previous;
};
