#pragma once

// Listens for remote-log datagrams on a loopback address, port 11909, so that the simulator can
// write what the extension sent into its trace. A thread of its own takes datagrams off the
// socket as they arrive, so a step that sends many more lines than the socket buffers loses
// none; the simulator drains what has arrived after each step. Should the system still drop
// any, or the queue be full, lost() counts them, so that the trace can say so.
//
// Anyone on the machine can send to a loopback address. A datagram whose source port is held
// by a socket of another process is not the extension's: it is counted by foreign() and kept
// out of the queue. The extension closes its socket as soon as it has sent, so a datagram
// whose port nobody holds any more is taken as its own, and a forger that closes its socket at
// once is taken for the extension too; that is why a replay plays in a network of its own
// (OwnNetwork.h), where nobody else can reach the listener at all. What waits for the
// simulator is bounded in count and bytes, and a drain reads at most a queue's worth from the
// socket, so that a flood costs neither memory nor time beyond those bounds.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sbsim {

class RemoteLogListener {
public:
    static constexpr unsigned short port = 11909;

    RemoteLogListener() = default;
    RemoteLogListener(const RemoteLogListener&) = delete;
    RemoteLogListener& operator=(const RemoteLogListener&) = delete;
    ~RemoteLogListener();

    // Binds to the address. Returns false with `message` set when it cannot (an address that is
    // not loopback is refused: the simulator only listens on this machine). `inUse` tells a
    // taken address from other failures.
    bool listen(const std::string& address, std::string& message, bool* inUse = nullptr);
    bool isListening() const { return m_socket >= 0; }

    // Every datagram that has arrived so far, in arrival order.
    std::vector<std::string> drain();
    // Datagrams the system dropped, or that found the queue full, since listening began.
    std::uint64_t lost() const { return m_lost.load() + m_overflow.load(); }
    // Datagrams from other processes' sockets since listening began.
    std::uint64_t foreign() const { return m_foreign.load(); }

    // What the queue holds at most between two drains.
    static constexpr std::size_t queueDatagrams = 4096;
    static constexpr std::size_t queueBytes = 4 << 20;

    static bool isLoopback(const std::string& address);

private:
    // Moves what the socket holds into m_pending, at most `limit` datagrams; called with
    // m_mutex held.
    void receiveAvailable(std::size_t limit);
    // Whether a socket of another process holds the source port.
    bool fromAnotherProcess(std::uint16_t senderPort);
    void watch();

    int m_socket { -1 };
    int m_wake[2] { -1, -1 };
    std::mutex m_mutex;
    std::vector<std::string> m_pending;
    std::size_t m_pendingBytes { 0 };
    // What was found of recent source ports, so that a flood from one socket is not looked
    // up for each datagram.
    struct Verdict {
        std::uint16_t port;
        bool foreign;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Verdict> m_verdicts;
    std::atomic<std::uint64_t> m_lost { 0 };
    std::atomic<std::uint64_t> m_overflow { 0 };
    std::atomic<std::uint64_t> m_foreign { 0 };
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

}
