/*
 * Joins a processor check, made once, with a process-wide switch; wide code is reported in use
 * only when both hold.
 */
#include "VectorCode.h"

namespace quartz::render {

namespace {

    bool processorHasAVX2()
    {
#if defined(__x86_64__) && defined(__GNUC__)
        static const bool has = __builtin_cpu_supports("avx2");
        return has;
#else
        // On other builds wide code stays off, whatever the switch says.
        return false;
#endif
    }

    bool wideCodeEnabled = true;

}

bool setWideVectorCodeEnabled(bool enabled)
{
    wideCodeEnabled = enabled;
    return processorHasAVX2();
}

bool wideVectorCodeInUse() { return wideCodeEnabled && processorHasAVX2(); }

}
