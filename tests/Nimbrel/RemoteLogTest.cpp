/*
 * Tests the remote log, which sends each formatted line as one UDP datagram to port 11909 of a
 * configurable receiver. The first group uses real sockets on loopback addresses and checks the
 * bytes that arrive, the report for an oversized line and the validation of receiver addresses.
 * The second group swaps the socket functions for fakes that record their arguments and can be
 * told to fail. The receiver address and the table of socket functions are shared by the whole
 * process, so the fixtures restore them after each test.
 */
#include "RemoteLog.h"

#include <foundation/Foundation.h>
#include <support/SystemLogCapture.h>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// A log receiver: a UDP socket bound to port 11909 of one loopback address. Each test uses an
// address of its own, so that tests running in parallel never share a port.
class Receiver {
public:
    // The address pointer is kept, not copied, and sendMarker reads it again later, so the text
    // must outlive the receiver. A failed socket or bind does not throw; callers have to check
    // bound() first.
    explicit Receiver(const char* address)
        : m_address(address)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in bound {};
        bound.sin_family = AF_INET;
        // The port has to be in network byte order. Without htons a little-endian machine would
        // bind 34094 (0x852E) in place of 11909 (0x2E85).
        bound.sin_port = htons(11909);
        ::inet_pton(AF_INET, address, &bound.sin_addr);
        // The descriptor is tested first, so bind is not called when the socket could not be
        // opened.
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0;
    }
    ~Receiver()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool bound() const { return m_bound; }

    // The next datagram. The wait is a safety net against a hang, not a measure of speed.
    std::optional<std::string> next()
    {
        pollfd ready { m_fd, POLLIN, 0 };
        // The limit is 10000 milliseconds. A result of 0 means time ran out and -1 means an error;
        // both come back as no datagram.
        if (::poll(&ready, 1, 10000) != 1)
            return std::nullopt;
        return take(0);
    }

    // A datagram already waiting, if there is one.
    std::optional<std::string> waiting() { return take(MSG_DONTWAIT); }

    // Sends a marker from another socket. Datagrams reach the receiver in the order they were
    // sent, so once the marker arrives anything sent before it would have arrived first.
    void sendMarker(const std::string& marker)
    {
        // The marker bypasses RLog, so it arrives whatever RLog decided to do with the line under
        // test.
        int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_port = htons(11909);
        ::inet_pton(AF_INET, m_address, &to.sin_addr);
        ::sendto(fd, marker.data(), marker.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        ::close(fd);
    }

private:
    std::optional<std::string> take(int flags)
    {
        // Larger than the biggest UDP payload over IPv4, 65507 bytes, so a datagram is not cut
        // short here.
        std::string buffer(70000, '\0');
        ssize_t size = ::recv(m_fd, buffer.data(), buffer.size(), flags);
        // Only a negative size means failure. Zero is a real datagram without payload and becomes
        // an empty string, which the empty-format case depends on.
        if (size < 0)
            return std::nullopt;
        buffer.resize(static_cast<std::size_t>(size));
        return buffer;
    }

    const char* m_address;
    int m_fd { -1 };
    bool m_bound { false };
};

using SystemLog = support::SystemLogCapture;

class RemoteLog : public ::testing::Test {
protected:
    // The receiver outlives a single test, so it is set back to loopback for the next one in the
    // same process.
    void TearDown() override { setRemoteLogReceiver(NS("127.0.0.1")); }
};

// Declared first on purpose: run alone (as CTest runs every case), nothing has set the
// receiver yet.
TEST_F(RemoteLog, TheReceiverIsLoopbackUntilSet) { EXPECT_EQ(remoteLogReceiver(), "127.0.0.1"); }

TEST_F(RemoteLog, DatagramsCarryExactlyTheFormattedBytes)
{
    struct Case {
        const char* what;
        const char* address;
        std::string expected;
        std::function<void()> log;
    };
    // Each case binds its own address. In the last one, %c writes the 0 as a zero byte between
    // "ab" and "de", and only the "ab" before it is expected to arrive.
    const std::vector<Case> cases = {
        { "counter line: the digit, a parenthesis, one blank, the identifier", "127.0.0.41", "3) com.apple.mobilemail",
            [] { RLog(NS("%d) %@"), 3, NS("com.apple.mobilemail")); } },
        { "an empty format gives an empty payload", "127.0.0.42", "", [] { RLog(NS("")); } },
        { "non-ASCII text goes as UTF-8", "127.0.0.43", "Caf\xC3\xA9 \xE2\x98\x95 removed from dictionary",
            [] { RLog(NS("%@ removed from dictionary"), NS("Caf\xC3\xA9 \xE2\x98\x95")); } },
        { "the line ends at its first zero byte", "127.0.0.44", "ab", [] { RLog(NS("ab%cde"), 0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The receiver must be bound before the line is logged, or the datagram would have no
        // socket to wait in.
        Receiver receiver(c.address);
        ASSERT_TRUE(receiver.bound()) << "could not bind " << c.address << ":11909: " << std::strerror(errno);
        ASSERT_TRUE(setRemoteLogReceiver(NSString::stringWithUTF8String(c.address).get()));
        SystemLog log;
        c.log();
        std::optional<std::string> datagram = receiver.next();
        // Stops the test here when nothing arrived, because the next line dereferences the
        // optional.
        ASSERT_TRUE(datagram);
        EXPECT_EQ(*datagram, c.expected);
        EXPECT_FALSE(receiver.waiting()) << "one datagram per line";
        // The streamed part runs only when the expectation fails, and then lines is not empty, so
        // front() is valid.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

TEST_F(RemoteLog, ALineTooLongForADatagramIsReportedAndNotSent)
{
    Receiver receiver("127.0.0.45");
    ASSERT_TRUE(receiver.bound()) << std::strerror(errno);
    ASSERT_TRUE(setRemoteLogReceiver(NS("127.0.0.45")));
    SystemLog log;
    // 70000 bytes exceed the 65507 that one IPv4 datagram can carry, so the real sendto refuses
    // the line.
    std::string longLine(70000, 'x');
    RLog(NS("%s"), longLine.c_str());
    EXPECT_EQ(log.lines, (std::vector<std::string> { "[RemoteLog] Error: Could not send broadcast" }));
    // Silence cannot be proved by waiting, so a marker is sent after the line; if it is the first
    // datagram to arrive, the long line never went out.
    receiver.sendMarker("marker");
    EXPECT_EQ(receiver.next(), std::optional<std::string>("marker")) << "nothing came before the marker";
}

TEST_F(RemoteLog, TheReceiverSetterValidates)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const std::vector<Case> cases = {
        { "192.168.1.20", true },
        { "10.0.0.1", true },
        { "127.0.0.5", true },
        { "", false },
        { "localhost", false },
        { "1.2.3", false },
        { "256.1.1.1", false },
        { "1.2.3.4 ", false },
        { "1.2.3.4.5", false },
        { "::1", false },
        { "1.2.3.4; rm -rf /", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting each case from another valid address makes the fallback visible. Without this,
        // a setter that ignored bad input could pass because loopback was still set from the case
        // before.
        setRemoteLogReceiver(NS("192.168.7.7"));
        EXPECT_EQ(setRemoteLogReceiver(NSString::stringWithUTF8String(c.text).get()), c.valid);
        EXPECT_EQ(remoteLogReceiver(), c.valid ? std::string(c.text) : std::string("127.0.0.1"))
            << "an invalid address falls back to loopback";
    }
    setRemoteLogReceiver(NS("192.168.7.7"));
    EXPECT_FALSE(setRemoteLogReceiver(nullptr));
    EXPECT_EQ(remoteLogReceiver(), "127.0.0.1");
}

// Recorded socket calls, for the cases that a real socket cannot be made to show.
struct Recorded {
    // What the fakes saw, along with the results they are to return. Fields start at -1 so that a
    // call that never happened differs from one that passed 0, and 7 is an invented descriptor
    // that is never opened.
    std::vector<std::string> calls;
    int socketResult { 7 };
    int setOptionResult { 0 };
    int domain { -1 }, type { -1 }, protocol { -1 };
    int optionLevel { -1 }, optionName { -1 }, optionValue { -1 };
    socklen_t optionLength { 0 };
    std::string payload;
    int sendFlags { -1 };
    std::vector<unsigned char> address;
    int sentFd { -1 }, closedFd { -1 };
};
// The fakes are plain functions with no context argument, so they reach the running test's record
// through this pointer. It is null outside RemoteLogCalls tests, and calling a fake then would
// dereference null.
Recorded* g_recorded = nullptr;

int fakeSocket(int domain, int type, int protocol)
{
    g_recorded->calls.push_back("socket");
    g_recorded->domain = domain;
    g_recorded->type = type;
    g_recorded->protocol = protocol;
    return g_recorded->socketResult;
}

int fakeSetOption(int, int level, int name, const void* value, socklen_t length)
{
    g_recorded->calls.push_back("setsockopt");
    g_recorded->optionLevel = level;
    g_recorded->optionName = name;
    g_recorded->optionLength = length;
    // The value is copied only when its length is that of an int; otherwise optionValue stays -1
    // and nothing is read past the caller's buffer.
    if (length == sizeof(int))
        std::memcpy(&g_recorded->optionValue, value, sizeof(int));
    return g_recorded->setOptionResult;
}

ssize_t fakeSendTo(int fd, const void* bytes, size_t length, int flags, const sockaddr* address, socklen_t addressLength)
{
    g_recorded->calls.push_back("sendto");
    g_recorded->sentFd = fd;
    // Built from pointer and length, so an empty payload or one with zero bytes is kept exactly. A
    // second send would replace it, though calls would still list both.
    g_recorded->payload.assign(static_cast<const char*>(bytes), length);
    g_recorded->sendFlags = flags;
    auto* raw = reinterpret_cast<const unsigned char*>(address);
    // The bytes are copied now because the caller's address structure need not exist once the call
    // returns.
    g_recorded->address.assign(raw, raw + addressLength);
    return static_cast<ssize_t>(length);
}

int fakeClose(int fd)
{
    g_recorded->calls.push_back("close");
    g_recorded->closedFd = fd;
    return 0;
}

class RemoteLogCalls : public RemoteLog {
protected:
    void SetUp() override
    {
        // The record is in place before the fakes are installed, so no fake can run without one.
        // TearDown goes the other way, restoring the earlier functions before it clears the
        // pointer.
        g_recorded = &recorded;
        previous = setRemoteLogSocketCalls({ &fakeSocket, &fakeSetOption, &fakeSendTo, &fakeClose });
    }
    void TearDown() override
    {
        setRemoteLogSocketCalls(previous);
        g_recorded = nullptr;
        // The override hides the base version, so it is called explicitly to set the receiver back
        // to loopback.
        RemoteLog::TearDown();
    }
    // GoogleTest builds a new fixture object for each test, so every test starts with the default
    // results and an empty call list.
    Recorded recorded;
    RemoteLogSocketCalls previous {};
};

TEST_F(RemoteLogCalls, OneSocketPerLineWithTheProtocolsParameters)
{
    ASSERT_TRUE(setRemoteLogReceiver(NS("192.168.1.20")));
    SystemLog log;
    RLog(NS("%d) %@"), 1, NS("com.apple.Maps"));

    // Comparing the whole list checks order and count together: a second socket or a missing close
    // would fail here.
    EXPECT_EQ(recorded.calls, (std::vector<std::string> { "socket", "setsockopt", "sendto", "close" }));
    EXPECT_EQ(recorded.domain, AF_INET);
    EXPECT_EQ(recorded.type, SOCK_DGRAM);
    // 17 is the number of UDP, the value of IPPROTO_UDP.
    EXPECT_EQ(recorded.protocol, 17);
    EXPECT_EQ(recorded.optionLevel, SOL_SOCKET);
    EXPECT_EQ(recorded.optionName, SO_BROADCAST);
    EXPECT_EQ(recorded.optionValue, 1);
    EXPECT_EQ(recorded.optionLength, 4u);
    EXPECT_EQ(recorded.payload, "1) com.apple.Maps");
    EXPECT_EQ(recorded.sendFlags, 0);
    EXPECT_EQ(recorded.sentFd, 7);
    EXPECT_EQ(recorded.closedFd, 7);
    // The 16-byte address, byte by byte: family AF_INET (2) in host order, port 11909 as 0x2E
    // 0x85, the address 192.168.1.20, and eight zero bytes.
    sa_family_t family = AF_INET;
    // Starts as 16 zeros, so bytes 8 to 15 need no further assignment.
    std::vector<unsigned char> expected(16, 0);
    std::memcpy(expected.data(), &family, sizeof family);
    expected[2] = 0x2E;
    expected[3] = 0x85;
    expected[4] = 192;
    expected[5] = 168;
    expected[6] = 1;
    expected[7] = 20;
    EXPECT_EQ(recorded.address, expected);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RemoteLogCalls, DescriptorZeroIsAValidSocket)
{
    // Zero is a legal descriptor when standard input is closed. A test for success written as
    // "greater than 0" would fail here.
    recorded.socketResult = 0;
    SystemLog log;
    RLog(NS("line"));
    EXPECT_EQ(recorded.calls, (std::vector<std::string> { "socket", "setsockopt", "sendto", "close" }));
    EXPECT_EQ(recorded.payload, "line");
    EXPECT_EQ(recorded.closedFd, 0) << "descriptor 0 is closed, not leaked";
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(RemoteLogCalls, ASocketThatCannotBeOpenedIsReported)
{
    // With -1 there is no descriptor, so even close must be left out of the calls.
    recorded.socketResult = -1;
    SystemLog log;
    RLog(NS("line"));
    EXPECT_EQ(recorded.calls, (std::vector<std::string> { "socket" })) << "nothing to set, send or close";
    EXPECT_EQ(log.lines, (std::vector<std::string> { "[RemoteLog] Error: Could not open socket" }));
}

TEST_F(RemoteLogCalls, ARefusedBroadcastOptionSendsNothing)
{
    // The socket is already open when the option fails, so this path must still close descriptor 7
    // while skipping sendto.
    recorded.setOptionResult = -1;
    SystemLog log;
    RLog(NS("line"));
    EXPECT_EQ(recorded.calls, (std::vector<std::string> { "socket", "setsockopt", "close" })) << "no datagram, and the socket is closed";
    EXPECT_EQ(recorded.closedFd, 7);
    EXPECT_EQ(log.lines, (std::vector<std::string> { "[RemoteLog] Error: Could not open set socket to broadcast mode" }));
}

Ref<NSString> relay(NSString* format, ...)
{
    // RLogv with a list captured by a caller of its own, as a logging wrapper would pass it.
    va_list arguments;
    va_start(arguments, format);
    RLogv(format, arguments);
    va_end(arguments);
    // Reads the payload the fake recorded during RLogv, so relay works only in a RemoteLogCalls
    // test, where g_recorded is set.
    return NSString::stringWithUTF8String(g_recorded->payload.c_str());
}

TEST_F(RemoteLogCalls, RLogvTakesACapturedList)
{
    EXPECT_EQ(relay(NS("New layoutStruct! %@"), NS("<record>"))->utf8(), "New layoutStruct! <record>");
}

}
