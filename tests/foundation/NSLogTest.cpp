/*
 * Checks where a formatted log line goes: to the installed observer without a newline, or to
 * standard error with one when there is no observer. An observer stays installed until it is
 * replaced, so each case puts back the one it found, by hand or through the capture's destructor.
 */
#include <foundation/Foundation.h>
#include <support/SystemLogCapture.h>

#include <gtest/gtest.h>

namespace {

TEST(NSLog, GoesToTheObserverWhenOneIsInstalled)
{
    support::SystemLogCapture log;
    NSLog(NS("%f %f"), 12.5, -3.0);
    NSLog(NS("[RemoteLog] Error: Could not send broadcast"));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "12.500000 -3.000000") << "the line, with no newline added";
    EXPECT_EQ(log.lines[1], "[RemoteLog] Error: Could not send broadcast");
}

TEST(NSLog, WritesALineToStandardErrorOtherwise)
{
    auto previous = ns::setSystemLogObserver(nullptr);
    testing::internal::CaptureStderr();
    NSLog(NS("%@ removed from dictionary"), NS("com.apple.Maps"));
    std::string written = testing::internal::GetCapturedStderr();
    ns::setSystemLogObserver(std::move(previous));
    EXPECT_EQ(written, "com.apple.Maps removed from dictionary\n");
}

TEST(NSLog, InstallingAnObserverHandsBackThePreviousOne)
{
    int firstCalls = 0;
    auto original = ns::setSystemLogObserver([&](std::string_view) { ++firstCalls; });
    auto first = ns::setSystemLogObserver([](std::string_view) {});
    NSLog(NS("to the second"));
    EXPECT_EQ(firstCalls, 0);
    ns::setSystemLogObserver(std::move(first));
    NSLog(NS("to the first"));
    EXPECT_EQ(firstCalls, 1);
    // The counting observer refers to a local variable, so it must be replaced before the test
    // returns.
    ns::setSystemLogObserver(std::move(original));
}

}
