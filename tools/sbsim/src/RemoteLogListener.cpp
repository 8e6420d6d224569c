#include "RemoteLogListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sbsim {

RemoteLogListener::~RemoteLogListener()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool RemoteLogListener::isLoopback(const std::string& address)
{
    in_addr parsed {};
    if (inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        return false;
    return (ntohl(parsed.s_addr) >> 24) == 127;
}

bool RemoteLogListener::listen(const std::string& address, std::string& error)
{
    if (!isLoopback(address)) {
        error = address + " is not a loopback address";
        return false;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        error = std::string("cannot open a socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

std::vector<std::string> RemoteLogListener::drain()
{
    std::vector<std::string> datagrams;
    if (m_socket < 0)
        return datagrams;
    static char buffer[65536];
    for (;;) {
        ssize_t n = recv(m_socket, buffer, sizeof buffer, 0);
        if (n < 0)
            break;
        datagrams.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return datagrams;
}

}
