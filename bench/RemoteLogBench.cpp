// What the remote-log listener costs a step while another process floods its receiver. A step
// here is what the simulator does for the extension's remote log after each scenario step: the
// extension's lines sent as the extension sends them (a socket of their own each, closed at
// once), then the listener drained. A child process sends 16 KB datagrams to the receiver from
// one socket while a shared flag is up; it stops by itself after a bounded count and time.
//
//     StepUnderFlood  each iteration times a quiet step (the flag down, the socket emptied
//                     first) and a step under the flood (the flag up, the flood arriving),
//                     one after the other, so that the reference is taken in the same moment
//                     of the machine as the case. The iteration's time is the flooded step's;
//                     "x_quiet" is it divided by the quiet step's (goal: close to 1), "own" the
//                     extension's lines the flooded step got back (of 8), "foreign" the
//                     flood's datagrams counted per iteration, and "rss_growth_mb" how much the
//                     process's peak memory grew over the case (goal: no more than the
//                     listener's bounded queue, 4 MB).

#include "Timing.h"

#include <RemoteLogListener.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

using bench::secondsOf;

constexpr int linesPerStep = 8;

sockaddr_in receiverAddress(const std::string& address)
{
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(sbsim::RemoteLogListener::port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    return to;
}

// The extension's way of sending: a socket of its own for each line, closed at once.
void sendLines(const sockaddr_in& to)
{
    for (int i = 0; i < linesPerStep; ++i) {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        std::string line = std::to_string(i) + ") com.example.mail";
        sendto(fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        close(fd);
    }
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Floods while the flag is up; ends after a bounded count or time, or when the flag says so.
// The child of a process with threads may not allocate: everything is made before the fork.
void flood(const sockaddr_in& to, std::atomic<int>* flag, const std::string& payload)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (long sent = 0; sent < 20'000'000 && std::chrono::steady_clock::now() < deadline;) {
        int state = flag->load();
        if (state < 0)
            break;
        if (state == 0) {
            usleep(100);
            continue;
        }
        sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++sent;
    }
    _exit(0);
}

void StepUnderFlood(benchmark::State& state)
{
    std::string address = "127.96." + std::to_string((getpid() >> 8) & 255) + "." + std::to_string(getpid() & 255);
    sbsim::RemoteLogListener listener;
    std::string message;
    if (!listener.listen(address, message)) {
        state.SkipWithError(message.c_str());
        return;
    }
    sockaddr_in to = receiverAddress(address);
    auto* flag = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (flag) std::atomic<int>(0);
    std::string payload(16 * 1024, 'x');
    pid_t child = fork();
    if (child == 0)
        flood(to, flag, payload);

    long peakBefore = peakKilobytes();
    double quiet = 0;
    double flooded = 0;
    std::size_t own = 0;
    std::uint64_t foreignBefore = listener.foreign();
    for (auto _ : state) {
        // Quiet: the flood stopped and what it sent taken off first.
        flag->store(0);
        usleep(1000);
        listener.drain();
        quiet += secondsOf([&] {
            sendLines(to);
            benchmark::DoNotOptimize(listener.drain());
        });
        // Flooded: the flood under way before the step begins.
        std::uint64_t seen = listener.foreign();
        flag->store(1);
        while (listener.foreign() == seen)
            usleep(100);
        double elapsed = secondsOf([&] {
            sendLines(to);
            auto lines = listener.drain();
            for (auto& line : lines)
                own += line.size() < 64;
        });
        flooded += elapsed;
        state.SetIterationTime(elapsed);
    }
    flag->store(-1);
    waitpid(child, nullptr, 0);
    munmap(flag, sizeof(std::atomic<int>));

    double iterations = static_cast<double>(state.iterations());
    state.counters["x_quiet"] = flooded / quiet;
    state.counters["own"] = static_cast<double>(own) / iterations;
    state.counters["foreign"] = static_cast<double>(listener.foreign() - foreignBefore) / iterations;
    state.counters["rss_growth_mb"] = static_cast<double>(peakKilobytes() - peakBefore) / 1024.0;
}
BENCHMARK(StepUnderFlood)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}
