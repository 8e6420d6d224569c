/*
 * Formats each line, sends it as a single UDP datagram and closes the socket again, so no
 * descriptor is held between calls. RLog only wraps its arguments for RLogv, which does the work
 * through a table of function pointers. That table and the receiver's address are process-wide
 * state, used by every later line.
 */
#include "RemoteLog.h"

#include <foundation/NSLog.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint16_t receiverPort = 11909;
constexpr const char* loopback = "127.0.0.1";

std::string& receiver()
{
    // Allocated once and not destroyed, so a line logged while other static objects are torn down
    // at exit still finds its address.
    static auto* address = new std::string(loopback);
    return *address;
}

RemoteLogSocketCalls& socketCalls()
{
    static RemoteLogSocketCalls calls = systemRemoteLogSocketCalls();
    return calls;
}

}

RemoteLogSocketCalls systemRemoteLogSocketCalls() { return { &::socket, &::setsockopt, &::sendto, &::close }; }

RemoteLogSocketCalls setRemoteLogSocketCalls(RemoteLogSocketCalls calls)
{
    RemoteLogSocketCalls previous = socketCalls();
    socketCalls() = calls;
    return previous;
}

bool setRemoteLogReceiver(NSString* dottedQuad)
{
    in_addr parsed;
    // inet_pton answers 1 only for a well-formed address. The parsed bytes are dropped: the text
    // is what is kept, and RLogv converts it for each line.
    if (!dottedQuad || ::inet_pton(AF_INET, dottedQuad->UTF8String(), &parsed) != 1) {
        receiver() = loopback;
        return false;
    }
    receiver() = dottedQuad->utf8();
    return true;
}

std::string remoteLogReceiver() { return receiver(); }

void RLog(NSString* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    RLogv(format, arguments);
    va_end(arguments);
}

void RLogv(NSString* format, va_list arguments)
{
    const RemoteLogSocketCalls& calls = socketCalls();
    Ref<NSString> line = make<NSString>()->initWithFormat(format, arguments);

    // Any descriptor that is not negative is a socket: 0 is a valid one when standard input
    // is closed.
    int fd = calls.openSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        NSLog(NS("[RemoteLog] Error: Could not open socket"));
        return;
    }

    // Without this option the system refuses to send to a broadcast address, which a user may have
    // set as the receiver.
    int broadcast = 1;
    if (calls.setOption(fd, SOL_SOCKET, SO_BROADCAST, &broadcast, sizeof broadcast) != 0) {
        NSLog(NS("[RemoteLog] Error: Could not open set socket to broadcast mode"));
        calls.closeSocket(fd);
        return;
    }

    sockaddr_in destination;
    std::memset(&destination, 0, sizeof destination);
    destination.sin_family = AF_INET;
    // The receiver was checked when it was set, so the conversion cannot fail here.
    ::inet_pton(AF_INET, receiver().c_str(), &destination.sin_addr);
    destination.sin_port = htons(receiverPort);

    // A null line still goes out, as an empty datagram.
    const char* bytes = line ? line->UTF8String() : "";
    if (calls.sendTo(fd, bytes, std::strlen(bytes), 0, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) < 0)
        NSLog(NS("[RemoteLog] Error: Could not send broadcast"));

    calls.closeSocket(fd);
}
