/*
 * Forks a child that tries the namespaces and reports the outcome through its exit status.
 */
#include "OwnNetwork.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace support {

std::optional<std::string> ownNetworkRefusal()
{
    pid_t child = fork();
    if (child < 0)
        return std::string("cannot start a child to try: ") + std::strerror(errno);
    if (child == 0) {
        if (unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0)
            _exit(0);
        // An exit status keeps eight bits, enough for the second attempt's errno: EPERM leaves as
        // 1, and the parent turns it into words.
        _exit(errno > 0 && errno < 256 ? errno : 255);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return std::nullopt;
    if (WIFEXITED(status))
        return std::string(std::strerror(WEXITSTATUS(status)));
    return std::string("the child that tried ended otherwise");
}

}
