#include "RemoteLogListener.h"

#include <foundation/ThreadSignals.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    m_socket = fd;
    // The thread takes no signal sent to the process: those are the main thread's.
    ns::ProcessSignalsKeptFromNewThreads keep;
    m_thread = std::thread([this] { watch(); });
    return true;
}

namespace {

    // The inodes of this process's sockets, from its descriptor table.
    std::vector<unsigned long> ownSocketInodes()
    {
        std::vector<unsigned long> inodes;
        DIR* folder = ::opendir("/proc/self/fd");
        if (!folder)
            return inodes;
        while (dirent* entry = ::readdir(folder)) {
            char link[64];
            std::string path = std::string("/proc/self/fd/") + entry->d_name;
            ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
            if (n <= 0)
                continue;
            link[n] = '\0';
            unsigned long inode = 0;
            if (std::sscanf(link, "socket:[%lu]", &inode) == 1)
                inodes.push_back(inode);
        }
        ::closedir(folder);
        return inodes;
    }

    // The inodes of the machine's UDP sockets bound to the port, from the system's tables. Both
    // families: a socket of IPv6 can send to an IPv4 address too, and then shows only there.
    std::vector<unsigned long> udpSocketsOnPort(std::uint16_t port)
    {
        std::vector<unsigned long> inodes;
        for (const char* name : { "/proc/net/udp", "/proc/net/udp6" }) {
            std::FILE* table = std::fopen(name, "re");
            if (!table)
                continue;
            char line[512];
            // The heading first.
            bool heading = std::fgets(line, sizeof line, table) != nullptr;
            while (heading && std::fgets(line, sizeof line, table)) {
                char local[64];
                unsigned long inode = 0;
                // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
                if (std::sscanf(line, " %*d: %63s %*s %*s %*s %*s %*s %*s %*s %lu", local, &inode) != 2)
                    continue;
                const char* colon = std::strrchr(local, ':');
                if (colon && std::strtoul(colon + 1, nullptr, 16) == port)
                    inodes.push_back(inode);
            }
            std::fclose(table);
        }
        return inodes;
    }

}

bool RemoteLogListener::fromAnotherProcess(std::uint16_t senderPort)
{
    // A verdict holds for a second: a flood from one socket is looked up once a second, and a
    // port that changes hands is seen for what it is soon after.
    auto now = std::chrono::steady_clock::now();
    for (auto& verdict : m_verdicts) {
        if (verdict.port == senderPort && now - verdict.at < std::chrono::seconds(1))
            return verdict.foreign;
    }
    // Usually nobody holds the port any more: the extension closes its socket as soon as it
    // has sent, and one look at the system's tables settles it. Otherwise this process's
    // sockets are read, and then the tables again: a socket found in the tables before and
    // after was open in between, so it is this process's exactly when it is among them.
    std::vector<unsigned long> holders = udpSocketsOnPort(senderPort);
    bool foreign = false;
    if (!holders.empty()) {
        std::vector<unsigned long> own = ownSocketInodes();
        std::vector<unsigned long> still = udpSocketsOnPort(senderPort);
        for (unsigned long inode : holders) {
            bool stayed = std::find(still.begin(), still.end(), inode) != still.end();
            foreign = foreign || (stayed && std::find(own.begin(), own.end(), inode) == own.end());
        }
        holders = still;
    }
    // A port nobody holds any more is not remembered: its socket was the extension's, closed
    // as soon as it sent.
    if (!holders.empty()) {
        Verdict verdict { senderPort, foreign, now };
        auto stale = std::find_if(m_verdicts.begin(), m_verdicts.end(),
            [&](const Verdict& v) { return v.port == senderPort || now - v.at >= std::chrono::seconds(1); });
        if (stale != m_verdicts.end())
            *stale = verdict;
        else if (m_verdicts.size() < 1024)
            m_verdicts.push_back(verdict);
    }
    return foreign;
}

void RemoteLogListener::receiveAvailable(std::size_t limit)
{
    static thread_local char buffer[65536];
    for (std::size_t taken = 0; taken < limit; ++taken) {
        // The sender is looked at first, with the datagram left in place: a datagram of another
        // process's is then taken off without its bytes being copied.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint32_t))];
        sockaddr_in sender {};
        msghdr peek {};
        peek.msg_name = &sender;
        peek.msg_namelen = sizeof sender;
        peek.msg_control = control;
        peek.msg_controllen = sizeof control;
        if (::recvmsg(m_socket, &peek, MSG_PEEK | MSG_TRUNC) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (cmsghdr* header = CMSG_FIRSTHDR(&peek); header; header = CMSG_NXTHDR(&peek, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SO_RXQ_OVFL) {
                std::uint32_t dropped = 0;
                std::memcpy(&dropped, CMSG_DATA(header), sizeof dropped);
                m_lost = dropped;
            }
        }
        if (fromAnotherProcess(ntohs(sender.sin_port))) {
            while (::recv(m_socket, buffer, 0, 0) < 0 && errno == EINTR) { }
            ++m_foreign;
            continue;
        }
        ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (m_pending.size() >= queueDatagrams || m_pendingBytes + static_cast<std::size_t>(n) > queueBytes) {
            ++m_overflow;
            continue;
        }
        m_pending.emplace_back(buffer, static_cast<std::size_t>(n));
        m_pendingBytes += static_cast<std::size_t>(n);
    }
}

void RemoteLogListener::watch()
{
    while (!m_stopping) {
        pollfd watched[2] = { { m_socket, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[0].revents & POLLIN) {
            // In small batches, so that a drain waits for the lock only briefly.
            std::lock_guard lock(m_mutex);
            receiveAvailable(64);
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
    // Under a flood the socket never empties: a queue's worth is read and the rest waits for
    // the next drain, or is dropped by the system and counted.
    std::lock_guard lock(m_mutex);
    receiveAvailable(queueDatagrams);
    datagrams.swap(m_pending);
    m_pendingBytes = 0;
    return datagrams;
}

}
