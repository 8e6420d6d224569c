/*
 * Formats a message and hands it to the installed observer, or writes it to stderr with a newline
 * when there is none.
 */
#include "StringFormat.h"

#include <foundation/NSLog.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

ns::SystemLogObserver& observer()
{
    // Allocated once and not deleted, so code that logs while static objects are being destroyed
    // still finds a live observer slot.
    static auto* value = new ns::SystemLogObserver();
    return *value;
}

}

ns::SystemLogObserver ns::setSystemLogObserver(SystemLogObserver newObserver) { return std::exchange(observer(), std::move(newObserver)); }

void NSLogv(NSString* format, va_list arguments)
{
    if (!format)
        return;
    std::string line = ns::formatString(format->utf8(), arguments);
    if (observer()) {
        // A copy, so that an observer that replaces itself does not destroy the running function.
        ns::SystemLogObserver current = observer();
        current(line);
        return;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void NSLog(NSString* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    NSLogv(format, arguments);
    va_end(arguments);
}
