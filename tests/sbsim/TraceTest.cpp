#include "RemoteLogListener.h"
#include "Trace.h"

#include <gtest/gtest.h>

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(Trace, WritesOneCompleteJsonObjectPerLineWithTimeAndEventFirst)
{
    std::ostringstream out;
    double now = 0.1 + 0.2;
    sbsim::Trace trace(out, [&] { return now; });
    trace.event("launch", { { "bundleID", "com.example.mail" } });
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
    to.sin_port = htons(11909);
    inet_pton(AF_INET, "127.0.0.77", &to.sin_addr);
    for (const char* text : { "1) com.example.mail", "", "2) com.example.notes" })
        sendto(fd, text, strlen(text), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
    EXPECT_EQ(listener.drain(), (std::vector<std::string> { "1) com.example.mail", "", "2) com.example.notes" }));
}

}
