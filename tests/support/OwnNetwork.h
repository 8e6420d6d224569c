#pragma once

// Whether this machine grants a process a network namespace of its own the way a replay asks
// for one: directly, or inside a user namespace of its own. Tried in a child process, so that
// the test process stays where it is.
//
//     if (auto refusal = support::ownNetworkRefusal())
//         GTEST_SKIP() << "this machine refuses a network of one's own: " << *refusal;

#include <optional>
#include <string>

namespace support {

// Empty when a network of one's own is granted; else the system's reason for refusing it.
std::optional<std::string> ownNetworkRefusal();

}
