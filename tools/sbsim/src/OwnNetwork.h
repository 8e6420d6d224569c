#pragma once

// A replay plays in a network of its own, so that nothing else on the machine can reach the
// loopback its remote-log receiver listens on. The listener alone cannot keep every forger out:
// the extension closes its socket as soon as it has sent a line, so by the time a datagram is
// read its source port is held by nobody, and a datagram from another process that closed its
// socket at once looks the same. In a network of the run's own only the run itself can send to
// its receiver, and nothing it sends leaves it.
//
//     std::string reason;
//     switch (enterOwnNetwork(reason)) {           // while the process has one thread
//     case NetworkOutcome::Entered: break;
//     case NetworkOutcome::Refused: ...            // plays in the machine's network; say so
//     case NetworkOutcome::Failed: ...             // cannot play at all; one line, exit 1
//     }
//
// A privileged process makes a network namespace directly. Any other makes a user namespace in
// which only its own user and group are mapped, to themselves, with the network namespace in
// it, and gives up the capabilities that come with it once the loopback is up: files keep their
// owners and permissions, and the process gains no right inside or outside. Both must happen
// while the process has one thread, before the listener's starts. A container may refuse both;
// the run then plays in the machine's network as before, where the listener still keeps out
// whatever comes from a socket another process holds.
//
// Nothing but the network changes: files, the clock, signals and the process's children are as
// they were, and the children share the run's network. The new network has a loopback
// interface only, brought up here; a replay needs no more, as it listens and sends on loopback
// alone. The window does not come here: it sends where the person set, and its display may be
// reached through the person's network.

#include <ostream>
#include <string>

namespace sbsim {

enum class NetworkOutcome {
    // The process is in a network of its own, its loopback up.
    Entered,
    // The system refused one; the process is in the machine's network as before.
    Refused,
    // A namespace was made but could not be finished; the process cannot play.
    Failed,
};

// Moves this process into a network of its own. `reason` says, in the system's words, why it
// was refused or failed.
NetworkOutcome enterOwnNetwork(std::string& reason);

// What a replay does with it: in a network of its own it goes on in silence; refused, it says
// so once on standard error, beginning with the command, and goes on in the machine's network;
// failed, it writes its one line and returns false.
bool playInOwnNetwork(const std::string& command, std::ostream& err);

}
