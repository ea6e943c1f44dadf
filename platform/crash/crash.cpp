#include "platform/crash/crash.h"

#include "platform/crash/crashrecord.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <ucontext.h>
#include <unistd.h>

namespace Platform {

namespace {

CrashHandler theCrashHandler = nullptr;

// Large enough for the crash path, which symbolises on this stack.
constexpr size_t kAlternateStackSize = 256 * 1024;

struct AlternateStack {
    void* memory = nullptr;
    ~AlternateStack()
    {
        if (!memory)
            return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        free(memory);
    }
};

thread_local AlternateStack theAlternateStack;

// The crash handler symbolises and talks to the dump server: more stack than a
// thread's signal stack may hold (other libraries give threads small ones). The first
// crashing thread runs it on this reserved stack.
constexpr size_t kCrashStackSize = 2 * 1024 * 1024;
void* theCrashStack = nullptr;
std::atomic<bool> theCrashStackTaken{false};
int thePendingSignal = 0;
CrashRecord* thePendingRecord = nullptr;
ucontext_t theCrashReturn;
ucontext_t theCrashRun;

void RunPendingCrash()
{
    if (theCrashHandler)
        theCrashHandler(thePendingSignal, thePendingRecord);
    TerminateProcessNow(128 + thePendingSignal);
}

void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
    CrashRecord record;
    memcpy(&record.info, info, sizeof record.info);
    memcpy(&record.context, context, sizeof record.context);
    // Only the first crashing thread goes on; it alone may use the reserved stack.
    if (theCrashStack && theCrashStackTaken.exchange(true))
        FreezeCurrentThread();
    if (theCrashStack) {
        thePendingSignal = signal;
        thePendingRecord = &record;
        getcontext(&theCrashRun);
        theCrashRun.uc_stack.ss_sp = theCrashStack;
        theCrashRun.uc_stack.ss_size = kCrashStackSize;
        theCrashRun.uc_link = &theCrashReturn;
        makecontext(&theCrashRun, RunPendingCrash, 0);
        swapcontext(&theCrashReturn, &theCrashRun);
    }
    if (theCrashHandler)
        theCrashHandler(signal, &record);
    TerminateProcessNow(128 + signal);
}

void OnTerminate()
{
    abort();
}

} // namespace

const void* GetCrashContext(const CrashRecord* record)
{
    return &record->context;
}

void RaiseProcessorFault()
{
    __builtin_trap();
}

bool EnsureAlternateSignalStack()
{
    if (theAlternateStack.memory)
        return true;
    void* memory = malloc(kAlternateStackSize);
    if (!memory)
        return false;
    stack_t stack = {};
    stack.ss_sp = memory;
    stack.ss_size = kAlternateStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        free(memory);
        return false;
    }
    theAlternateStack.memory = memory;
    return true;
}

bool InstallCrashHandler(CrashHandler handler)
{
    theCrashHandler = handler;
    if (!theCrashStack)
        theCrashStack = malloc(kCrashStackSize);
    EnsureAlternateSignalStack();
    struct sigaction action = {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ok = sigaction(signal, &action, nullptr) == 0 && ok;
    std::set_terminate(OnTerminate);
    return ok;
}

void FreezeCurrentThread()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;)
        pause();
}

void TerminateProcessNow(int code)
{
    _exit(code);
}

void AllowAnyTracer()
{
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
}

void WriteStandardError(const char* text)
{
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

struct SignalEvent {
    int fd;
};

SignalEvent* CreateSignalEvent()
{
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return nullptr;
    return new SignalEvent{fd};
}

void DestroySignalEvent(SignalEvent* event)
{
    if (!event)
        return;
    close(event->fd);
    delete event;
}

void SetSignalEvent(SignalEvent* event)
{
    uint64_t one = 1;
    ssize_t n = write(event->fd, &one, sizeof one);
    (void)n;
}

int WaitSignalEventFor(SignalEvent* event, uint32_t milliseconds)
{
    // The counter is never read back, so the event stays set once set.
    struct pollfd p = {event->fd, POLLIN, 0};
    for (;;) {
        int timeout = milliseconds == 0xFFFFFFFFu ? -1 : static_cast<int>(milliseconds);
        int r = poll(&p, 1, timeout);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        return r > 0 ? 1 : 0;
    }
}

bool WaitSignalEvent(SignalEvent* event)
{
    return WaitSignalEventFor(event, 0xFFFFFFFFu) == 1;
}

} // namespace Platform

#include <fenv.h>

namespace Platform {

void EnableFloatingPointTraps()
{
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
}

} // namespace Platform
