#pragma once

// The remote log: each diagnostic line goes out as one UDP datagram to port 11909 of the log
// receiver, whose IPv4 address is a setting. Until it is set the receiver is 127.0.0.1, so no
// line, which may name the applications a person uses, leaves the machine unless a user
// chose a receiver.
//
//     RLog(NS("%d) %@"), counter, bundleIdentifier);
//
// The payload is the formatted line's UTF-8 bytes up to its first zero byte, with no
// terminator. Each call opens its own socket and closes it; the remote log's own failures go
// to the system log (NSLog) and never reach the caller.

#include <foundation/NSString.h>

#include <sys/socket.h>
#include <sys/types.h>

#include <cstdarg>
#include <string>

void RLog(NSString* format, ...);
void RLogv(NSString* format, va_list arguments);

// Sets the receiver from its dotted-quad text ("192.168.1.20"). Answers whether the text was a
// valid IPv4 address; when it was not (null included), the receiver is 127.0.0.1.
bool setRemoteLogReceiver(NSString* dottedQuad);
// The receiver in use, as dotted-quad text.
std::string remoteLogReceiver();

// The socket calls the remote log makes. Tests replace them to watch the calls or to make one
// fail; everything else uses the system's.
struct RemoteLogSocketCalls {
    int (*openSocket)(int domain, int type, int protocol);
    int (*setOption)(int fd, int level, int name, const void* value, socklen_t length);
    ssize_t (*sendTo)(int fd, const void* bytes, size_t length, int flags, const sockaddr* address, socklen_t addressLength);
    int (*closeSocket)(int fd);
};

RemoteLogSocketCalls systemRemoteLogSocketCalls();
// Installs the calls and returns the ones they replace.
RemoteLogSocketCalls setRemoteLogSocketCalls(RemoteLogSocketCalls);
