#pragma once
// The library's invariant check. A failed QV_ASSERT logs the check, flushes every
// logger and ends the process through a processor fault that the crash handler sees;
// nothing after the failed check runs.

namespace qv::common {

[[noreturn]] void FatalError(const char* file, int line, const char* expression);

} // namespace qv::common

#define QV_ASSERT(condition)                                                                 \
    do {                                                                                     \
        if (!(condition))                                                                    \
            ::qv::common::FatalError(__FILE__, __LINE__, #condition);                        \
    } while (0)
