#pragma once

// Runs a measurement in a forked child process and hands its result back through a pipe: for
// what happens once a process (SpringBoard's start, the first swipe), so that every iteration
// of a benchmark meets it anew.
//
//     double seconds = bench::inChild<double>([] { return timeTheStart(); });
//
// The result is copied as bytes, so it must be trivially copyable. The child ends with _exit
// as soon as the work returns, tearing nothing down; a child that fails (its work throws, it
// dies, it writes nothing) makes inChild throw.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <type_traits>

namespace bench {

template<typename Result, typename Work> Result inChild(Work&& work)
{
    static_assert(std::is_trivially_copyable_v<Result>);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        ::close(pipeEnds[0]);
        bool done = false;
        Result result {};
        try {
            result = work();
            done = true;
        } catch (...) {
        }
        ssize_t written = done ? ::write(pipeEnds[1], &result, sizeof result) : 0;
        _exit(written == sizeof result ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    Result result {};
    ssize_t got = 0;
    do
        got = ::read(pipeEnds[0], &result, sizeof result);
    while (got < 0 && errno == EINTR);
    ::close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measurement failed in the child process");
    return result;
}

}
