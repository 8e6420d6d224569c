/*
 * Starts a program with its output and error streams connected to two pipes, collects both and
 * turns its end into one status number. The argument and environment strings are copied into
 * vectors that stay alive across the spawn, since the pointer arrays passed to it point into them.
 * The pipes are read to their end before the child is waited for.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace support {

namespace {

    // Reads both pipes until both close, so that neither side blocks on a full pipe.
    void drain(int outFd, int errFd, std::string& out, std::string& err)
    {
        pollfd fds[2] = { { outFd, POLLIN, 0 }, { errFd, POLLIN, 0 } };
        std::string* sinks[2] = { &out, &err };
        int open = 2;
        char buffer[65536];
        while (open > 0) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                // A closed pipe may report only a hang-up, so that also leads to a read, which
                // then returns 0. Finished entries have fd -1, which poll ignores.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }

    // The pointers stay valid only while the strings live unchanged; the final null ends the list.
    std::vector<char*> pointersTo(std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (auto& string : strings)
            pointers.push_back(string.data());
        pointers.push_back(nullptr);
        return pointers;
    }

}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        std::string variable = *entry;
        if (!environment.count(variable.substr(0, variable.find('='))))
            variables.push_back(variable);
    }
    for (auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    return variables;
}

ProcessResult runProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& environment)
{
    if (args.empty())
        throw std::invalid_argument("runProcess needs the program's path");
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies made by dup2 do not
    // carry the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make pipes");
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        throw std::runtime_error("cannot make pipes");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);

    std::vector<std::string> argStrings = args;
    std::vector<std::string> variables = environmentWith(environment);
    std::vector<char*> argv = pointersTo(argStrings);
    std::vector<char*> envp = pointersTo(variables);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, drain would never see the end of the pipe.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    ProcessResult result;
    // Waiting first could hang, with the child blocked on a full pipe.
    drain(outPipe[0], errPipe[0], result.out, result.err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    // A program ended by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}
