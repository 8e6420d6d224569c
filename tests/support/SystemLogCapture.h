#pragma once

// Takes the lines written to the system log (NSLog and the toolkit's own lines) while it lives,
// in place of standard error (LineCapture.h):
//
//     support::SystemLogCapture log;
//     NSLog(NS("%d"), 7);
//     EXPECT_EQ(log.lines, std::vector<std::string> { "7" });

#include <foundation/NSLog.h>
#include <support/LineCapture.h>

namespace support {

using SystemLogCapture = LineCapture<&ns::setSystemLogObserver>;

}
