#include "OwnNetwork.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sbsim {

namespace {

    std::string systemReason(int error) { return std::strerror(error); }

    // Writes the whole text to a file of /proc at once, as those files want it. Leaves errno set
    // on failure.
    bool writeWhole(const char* path, const std::string& text)
    {
        int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        ssize_t written = ::write(fd, text.data(), text.size());
        int error = written < 0 ? errno : EIO;
        ::close(fd);
        if (written == static_cast<ssize_t>(text.size()))
            return true;
        errno = error;
        return false;
    }

    // Gives up every capability. A user namespace grants its maker all of them inside it, and
    // with them the power to pass over the permissions of its own files (a folder it made read
    // only, say); the run needs them only to bring its loopback up. Leaves errno set on failure.
    bool dropCapabilities()
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] {};
        return ::syscall(SYS_capset, &header, none) == 0;
    }

    // A new network's loopback is down until someone brings it up. Leaves errno set on failure.
    bool bringLoopbackUp()
    {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        ifreq request {};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (up && !(request.ifr_flags & IFF_UP)) {
            request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
            up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        int error = errno;
        ::close(fd);
        errno = error;
        return up;
    }

}

NetworkOutcome enterOwnNetwork(std::string& reason)
{
    uid_t user = ::geteuid();
    gid_t group = ::getegid();

    // Privileged: the network alone. Should its loopback not come up, the machine's network is
    // joined again, which the same privilege allows.
    int machine = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (::unshare(CLONE_NEWNET) == 0) {
        bool up = bringLoopbackUp();
        int error = errno;
        bool back = !up && machine >= 0 && ::setns(machine, CLONE_NEWNET) == 0;
        if (machine >= 0)
            ::close(machine);
        if (up)
            return NetworkOutcome::Entered;
        reason = "cannot bring up the loopback of its own network: " + systemReason(error);
        return back ? NetworkOutcome::Refused : NetworkOutcome::Failed;
    }
    if (machine >= 0)
        ::close(machine);

    // Unprivileged: both namespaces in one call, which either makes both or changes nothing.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        reason = systemReason(errno);
        return NetworkOutcome::Refused;
    }
    // From here there is no way back. The user and the group are mapped to themselves, so that
    // files keep their owners; a user namespace maps a group only once its process has given up
    // changing its groups (a kernel without that switch has no setgroups file).
    bool mapped = (writeWhole("/proc/self/setgroups", "deny") || errno == ENOENT)
        && writeWhole("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1\n")
        && writeWhole("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1\n");
    if (!mapped) {
        reason = "cannot map this user into its own network: " + systemReason(errno);
        return NetworkOutcome::Failed;
    }
    if (!bringLoopbackUp()) {
        reason = "cannot bring up the loopback of its own network: " + systemReason(errno);
        return NetworkOutcome::Failed;
    }
    if (!dropCapabilities()) {
        reason = "cannot give up the capabilities its own network came with: " + systemReason(errno);
        return NetworkOutcome::Failed;
    }
    return NetworkOutcome::Entered;
}

bool playInOwnNetwork(const std::string& command, std::ostream& err)
{
    std::string reason;
    switch (enterOwnNetwork(reason)) {
    case NetworkOutcome::Entered:
        return true;
    case NetworkOutcome::Refused:
        err << command << ": the system refused this run a network of its own (" << reason
            << "), so it plays in the machine's: a process that sends to its remote-log receiver from a socket it closes at once "
               "cannot be told from the extension\n";
        return true;
    case NetworkOutcome::Failed:
        err << command << ": " << reason << '\n';
        return false;
    }
    return false;
}

}
