#include "platform/process/processtimes.h"

#include <sys/resource.h>

namespace Platform {

namespace {

uint64_t To100ns(const timeval& t) { return uint64_t(t.tv_sec) * 10000000u + uint64_t(t.tv_usec) * 10u; }

} // namespace

bool GetProcessTimes(uint64_t* kernel100ns, uint64_t* user100ns) {
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return false;
    *kernel100ns = To100ns(usage.ru_stime);
    *user100ns = To100ns(usage.ru_utime);
    return true;
}

} // namespace Platform
