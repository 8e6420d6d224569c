#pragma once

// Where the extension reads its remote-log receiver from: the simulator writes the receiver
// it listens on there, and a replay refuses a scenario whose suite sends anywhere else.

namespace sbsim {

constexpr const char* remoteLogSuite = "dr.tavisk.nimbrelprefs";
constexpr const char* remoteLogKey = "RemoteLogHost";

}
