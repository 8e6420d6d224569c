#pragma once

// Listens for remote-log datagrams on a loopback address, port 11909, so that the simulator can
// write what the extension sent into its trace. Reading never blocks: the simulator drains
// what has arrived after each step.

#include <string>
#include <vector>

namespace sbsim {

class RemoteLogListener {
public:
    static constexpr unsigned short port = 11909;

    RemoteLogListener() = default;
    RemoteLogListener(const RemoteLogListener&) = delete;
    RemoteLogListener& operator=(const RemoteLogListener&) = delete;
    ~RemoteLogListener();

    // Binds to the address. Returns false with `error` set when it cannot (an address that is
    // not loopback is refused: the simulator only listens on this machine).
    bool listen(const std::string& address, std::string& error);
    bool isListening() const { return m_socket >= 0; }

    // Every datagram that has arrived so far, in arrival order.
    std::vector<std::string> drain();

    static bool isLoopback(const std::string& address);

private:
    int m_socket { -1 };
};

}
