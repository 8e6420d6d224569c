/*
 * Collects UDP datagrams sent to a loopback address until a caller asks for them. listen opens the
 * socket and a wake pipe and starts a thread that runs watch; the thread and drain both empty the
 * socket through receiveAvailable into m_pending, under m_mutex. The destructor stops the thread
 * through the pipe.
 */
#include "RemoteLogListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sbsim {

RemoteLogListener::~RemoteLogListener()
{
    if (m_thread.joinable()) {
        // Set before the byte is written, so that the thread finds it true once poll wakes. The
        // join comes before the descriptors are closed, because the thread still uses them.
        m_stopping = true;
        char byte = 0;
        while (::write(m_wake[1], &byte, 1) < 0 && errno == EINTR) { }
        m_thread.join();
    }
    for (int fd : { m_socket, m_wake[0], m_wake[1] }) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool RemoteLogListener::isLoopback(const std::string& address)
{
    in_addr parsed {};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

bool RemoteLogListener::listen(const std::string& address, std::string& message, bool* inUse)
{
    if (inUse)
        *inUse = false;
    if (isListening()) {
        message = "already listening";
        return false;
    }
    if (!isLoopback(address)) {
        message = address + " is not a loopback address";
        return false;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        message = std::string("cannot open a socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        if (inUse)
            *inUse = errno == EADDRINUSE;
        message = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    // Room for bursts while the thread is busy, and the system's count of what it dropped
    // delivered with each datagram. Neither is essential: without them a loss goes uncounted.
    int buffer = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    int counting = 1;
    setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &counting, sizeof counting);
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        message = std::string("cannot open a pipe: ") + std::strerror(errno);
        close(fd);
        return false;
    }
    // Assigned before the thread starts, since watch reads it at once.
    m_socket = fd;
    m_thread = std::thread([this] { watch(); });
    return true;
}

// The caller must hold m_mutex. The socket does not block, so the loop ends when recvmsg finds
// nothing left.
void RemoteLogListener::receiveAvailable()
{
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so no datagram is cut short.
    static thread_local char buffer[65536];
    for (;;) {
        iovec part { buffer, sizeof buffer };
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint32_t))];
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(m_socket, &message, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SO_RXQ_OVFL) {
                std::uint32_t dropped = 0;
                std::memcpy(&dropped, CMSG_DATA(header), sizeof dropped);
                // Assigned, not added, because the kernel reports a running total for the socket.
                m_lost = dropped;
            }
        }
        m_pending.emplace_back(buffer, static_cast<std::size_t>(n));
    }
}

void RemoteLogListener::watch()
{
    while (!m_stopping) {
        pollfd watched[2] = { { m_socket, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        // Waits without a time limit and without the lock, so drain is not held up by an idle
        // thread. Only a datagram or the wake byte ends the wait.
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents & POLLIN) {
            std::lock_guard lock(m_mutex);
            receiveAvailable();
        }
    }
}

std::vector<std::string> RemoteLogListener::drain()
{
    std::vector<std::string> datagrams;
    if (m_socket < 0)
        return datagrams;
    // What the thread has not taken yet is still in the socket: a datagram sent before this
    // call is in one place or the other, never in between.
    std::lock_guard lock(m_mutex);
    // If this empties the socket just after poll woke the thread, the thread's own pass simply
    // finds nothing.
    receiveAvailable();
    datagrams.swap(m_pending);
    return datagrams;
}

}
