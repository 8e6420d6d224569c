#pragma once

// Listens for remote-log datagrams on a loopback address, port 11909, so that the simulator can
// write what the extension sent into its trace. A thread of its own takes datagrams off the
// socket as they arrive, so a step that sends many more lines than the socket buffers loses
// none; the simulator drains what has arrived after each step. Should the system still drop
// any, lost() counts them, so that the trace can say so.

#include <atomic>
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
    // Datagrams the system dropped since listening began.
    std::uint64_t lost() const { return m_lost.load(); }

    static bool isLoopback(const std::string& address);

private:
    // Moves what the socket holds into m_pending; called with m_mutex held.
    void receiveAvailable();
    void watch();

    int m_socket { -1 };
    int m_wake[2] { -1, -1 };
    std::mutex m_mutex;
    std::vector<std::string> m_pending;
    std::atomic<std::uint64_t> m_lost { 0 };
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

}
