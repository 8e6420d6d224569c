/*
 * Checks the JSON lines that a Trace writes to a stream and the datagrams that a RemoteLogListener
 * collects. The trace runs on a clock held by the test, so its times are exact. The listener is
 * tested with real UDP sockets on loopback: it must be listening before anything is sent, and
 * drain then hands over the texts in sending order.
 */
#include "Trace.h"

#include "RemoteLogListener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <sstream>

namespace {

TEST(Trace, WritesOneCompleteJsonObjectPerLineWithTimeAndEventFirst)
{
    std::ostringstream out;
    // In doubles this sum is 0.30000000000000004; the expected output has 0.3, so the written time
    // must not show the rounding noise.
    double now = 0.1 + 0.2;
    // The clock captures now by reference, which is how the later change to 1.25 reaches the third
    // event.
    sbsim::Trace trace(out, [&] { return now; });
    trace.event("launch", { { "bundleID", "com.example.mail" } });
    // The byte 0xFF never occurs in UTF-8. It must come out as U+FFFD (EF BF BD), keeping the line
    // valid JSON.
    trace.event("systemLog", { { "text", std::string("bad \xff byte") } });
    now = 1.25;
    trace.event("spotlight");
    EXPECT_EQ(out.str(),
        "{\"t\":0.3,\"event\":\"launch\",\"bundleID\":\"com.example.mail\"}\n"
        "{\"t\":0.3,\"event\":\"systemLog\",\"text\":\"bad \xEF\xBF\xBD byte\"}\n"
        "{\"t\":1.25,\"event\":\"spotlight\"}\n");
}

TEST(RemoteLogListener, ReceivesDatagramsInOrderOnLoopbackOnly)
{
    sbsim::RemoteLogListener listener;
    std::string error;
    EXPECT_FALSE(sbsim::RemoteLogListener().listen("192.168.1.10", error));
    EXPECT_EQ(error, "192.168.1.10 is not a loopback address");
    ASSERT_TRUE(listener.listen("127.0.0.77", error)) << error;
    EXPECT_TRUE(listener.drain().empty()) << "draining never waits";

    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    // Written as a number instead of RemoteLogListener::port, so this test also pins the port that
    // senders use.
    to.sin_port = htons(11909);
    inet_pton(AF_INET, "127.0.0.77", &to.sin_addr);
    // The empty text is sent as a datagram of length zero, which has to be kept as an entry and
    // not taken for the end of the data.
    for (const char* text : { "1) com.example.mail", "", "2) com.example.notes" })
        sendto(fd, text, strlen(text), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    EXPECT_EQ(listener.drain(), (std::vector<std::string> { "1) com.example.mail", "", "2) com.example.notes" }));
}

}

// A burst far beyond what a socket buffers by default (about 200 KB): the listener takes the
// datagrams off the socket as they arrive, so every one is there, in order, and none is lost.
TEST(RemoteLogListener, ABurstLargerThanTheSocketBufferArrivesWhole)
{
    sbsim::RemoteLogListener listener;
    std::string error;
    // The low 16 bits of the process id form the last two numbers, so test processes running side
    // by side rarely share an address: id 4660 gives 18 and 52.
    std::string address = "127.71." + std::to_string((getpid() >> 8) & 255) + "." + std::to_string(getpid() & 255);
    ASSERT_TRUE(listener.listen(address, error)) << error;
    int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    ASSERT_GE(sender, 0);
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(sbsim::RemoteLogListener::port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    // Each line is at least 907 bytes, so the burst exceeds 2.7 million bytes.
    constexpr int count = 3000;
    std::string padding(900, 'x');
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i) + " " + padding;
        ASSERT_EQ(
            sendto(sender, line.data(), line.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), static_cast<ssize_t>(line.size()));
    }
    close(sender);
    std::vector<std::string> received = listener.drain();
    ASSERT_EQ(received.size(), static_cast<std::size_t>(count));
    // Samples seven lines from 0 to 2994; the size check above covers the count.
    for (int i = 0; i < count; i += 499)
        EXPECT_EQ(received[static_cast<std::size_t>(i)].rfind("line " + std::to_string(i) + " ", 0), 0u);
    EXPECT_EQ(listener.lost(), 0u);
}
