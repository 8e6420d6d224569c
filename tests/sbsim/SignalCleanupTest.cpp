// What a signal that ends a session removes, seen from a child process that the signal ends.

#include <support/TemporaryFolder.h>

#include <SignalCleanup.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A signal that comes between making a file and registering it, while a hold lives, waits for
// the hold to end and then removes the file with the rest; without the hold it would end the
// child with the file left behind.
TEST(SignalCleanup, ASignalDuringAHoldWaitsAndThenFindsWhatWasMadeRegistered)
{
    struct sigaction current { };
    if (sigaction(SIGTERM, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
        GTEST_SKIP() << "SIGTERM is ignored here, and so by the cleanup too";
    support::TemporaryFolder folder { "signal-cleanup" };
    fs::path made = folder.path() / "made.png.tmp-AbC123";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            sbsim::SignalCleanup::Hold hold;
            int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            kill(getpid(), SIGTERM);
            sbsim::SignalCleanup::add(made, sbsim::SignalCleanup::Kind::File);
            close(fd);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the signal still ends the child: " << status;
    EXPECT_FALSE(fs::exists(made)) << "the file made during the hold is removed";
}

}
