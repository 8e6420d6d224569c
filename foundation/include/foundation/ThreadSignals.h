#pragma once

// Signals sent to the process belong to the thread that started the others. It may hold them
// back for a moment (while it makes a file it must remove on a signal) and must then be the one
// they wait for, so a thread of its own that took such a signal would run the handler while the
// holder thinks it held. While one of these lives, every thread the calling thread starts
// inherits a mask that holds those signals back for good; a thread's own faults still reach it.
//
//     pthread_t watcher;
//     {
//         ns::ProcessSignalsKeptFromNewThreads keep;
//         pthread_create(&watcher, nullptr, [](void*) -> void* { return nullptr; }, nullptr);
//     }
//     pthread_join(watcher, nullptr);

#include <pthread.h>

#include <csignal>

namespace ns {

class ProcessSignalsKeptFromNewThreads {
public:
    ProcessSignalsKeptFromNewThreads()
    {
        sigset_t asynchronous;
        sigfillset(&asynchronous);
        for (int fault : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS })
            sigdelset(&asynchronous, fault);
        pthread_sigmask(SIG_BLOCK, &asynchronous, &m_previous);
    }
    ~ProcessSignalsKeptFromNewThreads() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    ProcessSignalsKeptFromNewThreads(const ProcessSignalsKeptFromNewThreads&) = delete;
    ProcessSignalsKeptFromNewThreads& operator=(const ProcessSignalsKeptFromNewThreads&) = delete;

private:
    sigset_t m_previous;
};

}
