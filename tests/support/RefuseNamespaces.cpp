// Runs a program as a container that refuses namespaces would: every unshare() of the program
// and of everything it starts fails with "Operation not permitted", as under a container's
// default system-call filter. Tests start sbsim through it to see what a replay does where it
// cannot have a network of its own.
//
//     refuse_namespaces PROGRAM [ARGUMENT...]
//
// When the filter cannot be installed, the program still runs if the system refuses namespaces
// anyway, as the filter would change nothing; otherwise refuse_namespaces says so in one line
// and exits 125.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__)
constexpr unsigned nativeArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned nativeArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "refuse_namespaces knows the system-call numbers of x86-64 and AArch64 only"
#endif

namespace {

// Whether a child of this process may make a network namespace, directly or in a user namespace.
bool namespacesGranted()
{
    pid_t child = fork();
    if (child == 0)
        _exit(unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 1;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "refuse_namespaces: a program to run is needed (refuse_namespaces PROGRAM [ARGUMENT...])\n");
        return 125;
    }
    sock_filter instructions[] = {
        // Calls of another architecture's numbering are not this filter's to judge.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nativeArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program { static_cast<unsigned short>(sizeof instructions / sizeof instructions[0]), instructions };
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        int error = errno;
        if (namespacesGranted()) {
            std::fprintf(stderr, "refuse_namespaces: cannot install the filter: %s\n", std::strerror(error));
            return 125;
        }
    }
    execv(argv[1], argv + 1);
    std::fprintf(stderr, "refuse_namespaces: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 125;
}
