#pragma once
// The layout of a crash record, shared by the crash handler and the dump writer
// (platform only).

#include <csignal>
#include <ucontext.h>

namespace Platform {

struct CrashRecord {
    siginfo_t info;
    ucontext_t context;
};

} // namespace Platform
