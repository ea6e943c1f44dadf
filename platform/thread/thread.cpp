#include "platform/thread/thread.h"

#include "platform/crash/crash.h"

#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Platform {

struct ThreadHandle {
    pthread_t pthread{};
    std::atomic<pid_t> tid{0};
    ThreadEntry entry = nullptr;
    void* argument = nullptr;
    bool attached = false;
    // The creator and the running thread each hold one reference.
    std::atomic<int32_t> references{1};
    std::atomic<bool> finished{false};
    std::atomic<int32_t> priority{0};

    // Guards the suspend count and the finished transition against a suspend.
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    int32_t suspendCount = 0;

    // Serialises joiners; joined is written under it.
    pthread_mutex_t joinLock = PTHREAD_MUTEX_INITIALIZER;
    bool joined = false;

    sem_t born;    // the new thread has published its id
    sem_t resume;  // posted once each time the suspend count drops to 0
    sem_t stopped; // posted by the suspend signal handler once the thread has stopped
};

namespace {

// A real-time signal: queued, so a suspend is never merged with another.
int SuspendSignal() { return SIGRTMIN + 4; }

void WaitSemaphore(sem_t* semaphore) {
    while (sem_wait(semaphore) != 0 && errno == EINTR) {
    }
}

// Runs on the suspended thread; it stays here until the suspend count drops to 0.
// Only async-signal-safe calls (sem_post, sem_wait).
void OnSuspendSignal(int, siginfo_t* info, void*) {
    if (info->si_code != SI_QUEUE || info->si_value.sival_ptr == nullptr)
        return;
    int savedErrno = errno;
    auto* thread = static_cast<ThreadHandle*>(info->si_value.sival_ptr);
    sem_post(&thread->stopped);
    WaitSemaphore(&thread->resume);
    errno = savedErrno;
}

bool InstallSuspendHandler() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnSuspendSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SuspendSignal(), &action, nullptr) == 0;
}

void EnsureSuspendHandler() {
    static const bool installed = InstallSuspendHandler();
    (void)installed;
}

// A thread inherits its creator's signal mask; the suspend signal must reach it.
void UnblockSuspendSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SuspendSignal());
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

ThreadHandle* NewHandle() {
    auto* thread = new ThreadHandle;
    sem_init(&thread->born, 0, 0);
    sem_init(&thread->resume, 0, 0);
    sem_init(&thread->stopped, 0, 0);
    return thread;
}

void Release(ThreadHandle* thread) {
    if (thread->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    sem_destroy(&thread->born);
    sem_destroy(&thread->resume);
    sem_destroy(&thread->stopped);
    pthread_mutex_destroy(&thread->lock);
    pthread_mutex_destroy(&thread->joinLock);
    delete thread;
}

void* ThreadMain(void* argument) {
    auto* thread = static_cast<ThreadHandle*>(argument);
    UnblockSuspendSignal();
    thread->tid.store(static_cast<pid_t>(syscall(SYS_gettid)), std::memory_order_release);
    sem_post(&thread->born);
    // The gate: created suspended until the first resume.
    WaitSemaphore(&thread->resume);
    // Every thread can overflow its stack; without its own signal stack the crash
    // handler could not run there.
    EnsureAlternateSignalStack();
    thread->entry(thread->argument);
    pthread_mutex_lock(&thread->lock);
    thread->finished.store(true, std::memory_order_release);
    pthread_mutex_unlock(&thread->lock);
    Release(thread);
    return nullptr;
}

timespec DeadlineAfter(uint32_t milliseconds) {
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

uint64_t ProcessMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0)
        return 0;
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if (CPU_ISSET(i, &set))
            mask |= uint64_t{1} << i;
    return mask;
}

} // namespace

ThreadHandle* CreateThread(ThreadEntry entry, void* argument, size_t stackSize) {
    if (entry == nullptr)
        return nullptr;
    EnsureSuspendHandler();
    ThreadHandle* thread = NewHandle();
    thread->entry = entry;
    thread->argument = argument;
    thread->suspendCount = 1;
    thread->references.store(2, std::memory_order_relaxed);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackSize < kMinimumStackSize ? kMinimumStackSize : stackSize);
    int result = pthread_create(&thread->pthread, &attributes, ThreadMain, thread);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        thread->references.store(1, std::memory_order_relaxed);
        Release(thread);
        return nullptr;
    }
    WaitSemaphore(&thread->born);
    return thread;
}

ThreadHandle* AttachCurrentThread() {
    EnsureSuspendHandler();
    UnblockSuspendSignal();
    ThreadHandle* thread = NewHandle();
    thread->attached = true;
    thread->pthread = pthread_self();
    thread->tid.store(static_cast<pid_t>(syscall(SYS_gettid)), std::memory_order_relaxed);
    thread->priority.store(0, std::memory_order_relaxed);
    return thread;
}

void CloseThread(ThreadHandle* thread) {
    if (thread == nullptr)
        return;
    if (!thread->attached) {
        pthread_mutex_lock(&thread->joinLock);
        if (!thread->joined) {
            pthread_detach(thread->pthread);
            thread->joined = true;
        }
        pthread_mutex_unlock(&thread->joinLock);
    }
    Release(thread);
}

ThreadId GetThreadId(const ThreadHandle* thread) {
    return thread == nullptr ? 0 : static_cast<ThreadId>(thread->tid.load(std::memory_order_acquire));
}

int32_t SuspendThread(ThreadHandle* thread) {
    if (thread == nullptr || GetThreadId(thread) == GetCurrentThreadId())
        return -1;
    pthread_mutex_lock(&thread->lock);
    if (HasThreadFinished(thread)) {
        pthread_mutex_unlock(&thread->lock);
        return -1;
    }
    int32_t previous = thread->suspendCount;
    if (previous == 0) {
        sigval value;
        value.sival_ptr = thread;
        if (pthread_sigqueue(thread->pthread, SuspendSignal(), value) != 0) {
            pthread_mutex_unlock(&thread->lock);
            return -1;
        }
        WaitSemaphore(&thread->stopped);
    }
    thread->suspendCount = previous + 1;
    pthread_mutex_unlock(&thread->lock);
    return previous;
}

int32_t ResumeThread(ThreadHandle* thread) {
    if (thread == nullptr)
        return -1;
    pthread_mutex_lock(&thread->lock);
    int32_t previous = thread->suspendCount;
    if (previous > 0) {
        thread->suspendCount = previous - 1;
        if (previous == 1)
            sem_post(&thread->resume);
    }
    pthread_mutex_unlock(&thread->lock);
    return previous;
}

bool HasThreadFinished(const ThreadHandle* thread) {
    if (thread == nullptr)
        return true;
    if (thread->attached)
        return !IsThreadAlive(GetThreadId(thread));
    return thread->finished.load(std::memory_order_acquire);
}

bool JoinThread(ThreadHandle* thread, uint32_t milliseconds) {
    if (thread == nullptr || GetThreadId(thread) == GetCurrentThreadId())
        return false;
    if (thread->attached) {
        timespec deadline = DeadlineAfter(milliseconds);
        while (IsThreadAlive(GetThreadId(thread))) {
            if (milliseconds != kInfinite) {
                timespec now;
                clock_gettime(CLOCK_REALTIME, &now);
                if (now.tv_sec > deadline.tv_sec ||
                    (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec))
                    return false;
            }
            SleepMilliseconds(1);
        }
        return true;
    }
    timespec deadline = DeadlineAfter(milliseconds);
    if (milliseconds == kInfinite)
        pthread_mutex_lock(&thread->joinLock);
    else if (pthread_mutex_timedlock(&thread->joinLock, &deadline) != 0)
        return false;
    bool done = thread->joined;
    if (!done) {
        int result = milliseconds == kInfinite ? pthread_join(thread->pthread, nullptr)
                                               : pthread_timedjoin_np(thread->pthread, nullptr, &deadline);
        done = result == 0;
        thread->joined = done;
    }
    pthread_mutex_unlock(&thread->joinLock);
    // A detached thread (closed elsewhere) cannot be joined; it counts by its flag.
    return done && HasThreadFinished(thread);
}

bool SetThreadName(ThreadHandle* thread, const char* name) {
    if (thread == nullptr || name == nullptr)
        return false;
    char shortName[kMaxThreadNameLength + 1];
    std::strncpy(shortName, name, kMaxThreadNameLength);
    shortName[kMaxThreadNameLength] = '\0';
    if (HasThreadFinished(thread))
        return false;
    return pthread_setname_np(thread->pthread, shortName) == 0;
}

bool GetThreadName(const ThreadHandle* thread, char* buffer, size_t size) {
    if (thread == nullptr || buffer == nullptr || size == 0)
        return false;
    char name[kMaxThreadNameLength + 1] = {};
    if (HasThreadFinished(thread) || pthread_getname_np(thread->pthread, name, sizeof name) != 0)
        return false;
    std::strncpy(buffer, name, size - 1);
    buffer[size - 1] = '\0';
    return true;
}

bool SetCurrentThreadName(const char* name) {
    if (name == nullptr)
        return false;
    char shortName[kMaxThreadNameLength + 1];
    std::strncpy(shortName, name, kMaxThreadNameLength);
    shortName[kMaxThreadNameLength] = '\0';
    return pthread_setname_np(pthread_self(), shortName) == 0;
}

bool SetThreadAffinity(ThreadHandle* thread, uint64_t mask) {
    if (thread == nullptr || mask == 0 || (mask & ~ProcessMask()) != 0)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < 64; ++i)
        if (mask & (uint64_t{1} << i))
            CPU_SET(i, &set);
    return sched_setaffinity(static_cast<pid_t>(GetThreadId(thread)), sizeof set, &set) == 0;
}

bool GetThreadAffinity(const ThreadHandle* thread, uint64_t* mask) {
    if (thread == nullptr || mask == nullptr)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(static_cast<pid_t>(GetThreadId(thread)), sizeof set, &set) != 0)
        return false;
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        if (CPU_ISSET(i, &set))
            bits |= uint64_t{1} << i;
    *mask = bits;
    return true;
}

bool SetThreadPriority(ThreadHandle* thread, int32_t priority) {
    if (thread == nullptr)
        return false;
    // Below normal is a higher nice value; the range of nice is -20..19.
    int nice = -priority;
    if (nice < -20)
        nice = -20;
    if (nice > 19)
        nice = 19;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(GetThreadId(thread)), nice) != 0)
        return false;
    thread->priority.store(priority, std::memory_order_relaxed);
    return true;
}

int32_t GetThreadPriority(const ThreadHandle* thread) {
    return thread == nullptr ? 0 : thread->priority.load(std::memory_order_relaxed);
}

ThreadId GetCurrentThreadId() { return static_cast<ThreadId>(syscall(SYS_gettid)); }

bool IsThreadAlive(ThreadId id) {
    if (id == 0)
        return false;
    if (syscall(SYS_tgkill, getpid(), static_cast<pid_t>(id), 0) == 0)
        return true;
    return errno == EPERM;
}

void YieldThread() { sched_yield(); }

void SleepMilliseconds(uint32_t milliseconds) {
    timespec request;
    request.tv_sec = milliseconds / 1000;
    request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

} // namespace Platform
