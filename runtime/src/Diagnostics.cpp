/*
 * Sends each diagnostic line to the installed handler, or to stderr when there is none, and checks
 * in debug builds that calls stay on one thread.
 */
#include <runtime/Diagnostics.h>

#include <cassert>
#include <cstdio>
#include <string>
#include <thread>

namespace {
rt::DiagnosticHandler& handler()
{
    static auto* value = new rt::DiagnosticHandler();
    return *value;
}
}

rt::DiagnosticHandler rt::setDiagnosticHandler(DiagnosticHandler newHandler)
{
    auto previous = std::move(handler());
    handler() = std::move(newHandler);
    return previous;
}

void rt::reportDiagnostic(std::string_view line)
{
    if (handler()) {
        handler()(line);
        return;
    }
    std::string text(line);
    std::fprintf(stderr, "%s\n", text.c_str());
}

void rt::assertMainThread()
{
#ifndef NDEBUG
    // The first caller's thread is taken as the main one.
    static const std::thread::id mainThread = std::this_thread::get_id();
    assert(std::this_thread::get_id() == mainThread && "everything runs on the main thread");
#endif
}
