#pragma once

// NSLog writes one formatted line to the system log. Here the system log is standard error,
// one line each, with a newline added; a host program (the simulator, a test) can take the
// lines instead by installing an observer.
//
//     double x = 1.5, y = 2;
//     NSLog(NS("%f %f"), x, y);
//
// The formats are NSString's (the printf conversions plus %@).

#include <foundation/NSString.h>

#include <cstdarg>
#include <functional>
#include <string_view>

void NSLog(NSString* format, ...);
void NSLogv(NSString* format, va_list arguments);

namespace ns {

using SystemLogObserver = std::function<void(std::string_view line)>;

// Installs the observer and returns the previous one. While an observer is installed the
// lines go to it (without the newline) instead of standard error; an empty observer restores
// standard error.
SystemLogObserver setSystemLogObserver(SystemLogObserver);

}
