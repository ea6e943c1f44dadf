#include "platform/dbghelp/stackwalk.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <semaphore.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace Platform {

static_assert(sizeof(ucontext_t) <= sizeof(MachineContext));
static_assert(sizeof(unw_cursor_t) <= 4096);

namespace {

ucontext_t* AsUcontext(MachineContext* context)
{
    return reinterpret_cast<ucontext_t*>(context->bytes);
}

const ucontext_t* AsUcontext(const MachineContext* context)
{
    return reinterpret_cast<const ucontext_t*>(context->bytes);
}

// Reserved for taking another thread's context.
int HoldSignal()
{
    return SIGRTMIN + 5;
}

} // namespace

struct HeldThread {
    MachineContext* context;
    sem_t taken;    // posted by the held thread once its context is copied
    sem_t release;  // posted by the walker when the thread may run on
    std::atomic<bool> abandoned{false};
};

namespace {

std::atomic<HeldThread*> theHeldThread{nullptr};

void OnHoldSignal(int, siginfo_t*, void* context)
{
    HeldThread* held = theHeldThread.load(std::memory_order_acquire);
    if (!held)
        return;
    memcpy(held->context->bytes, context, sizeof(ucontext_t));
    sem_post(&held->taken);
    while (sem_wait(&held->release) != 0 && errno == EINTR) {
    }
}

bool InstallHoldHandler()
{
    static std::atomic<bool> installed{false};
    if (installed.load(std::memory_order_acquire))
        return true;
    struct sigaction action = {};
    action.sa_sigaction = OnHoldSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(HoldSignal(), &action, nullptr) != 0)
        return false;
    installed.store(true, std::memory_order_release);
    return true;
}

} // namespace

void CaptureCurrentContext(MachineContext* context)
{
    memset(context, 0, sizeof *context);
    getcontext(AsUcontext(context));
}

void CopySignalContext(const void* signalContext, MachineContext* context)
{
    memset(context, 0, sizeof *context);
    memcpy(context->bytes, signalContext, sizeof(ucontext_t));
    // The copy's floating-point pointer must not point into the signal frame.
    AsUcontext(context)->uc_mcontext.fpregs = &AsUcontext(context)->__fpregs_mem;
}

HeldThread* HoldThread(uint32_t tid, MachineContext* context, uint32_t timeoutMs)
{
    if (tid == static_cast<uint32_t>(syscall(SYS_gettid)) || !InstallHoldHandler())
        return nullptr;
    HeldThread* held = new HeldThread;
    held->context = context;
    sem_init(&held->taken, 0, 0);
    sem_init(&held->release, 0, 0);
    HeldThread* expected = nullptr;
    if (!theHeldThread.compare_exchange_strong(expected, held)) {
        // One walk of another thread at a time.
        sem_destroy(&held->taken);
        sem_destroy(&held->release);
        delete held;
        return nullptr;
    }
    if (syscall(SYS_tgkill, getpid(), static_cast<pid_t>(tid), HoldSignal()) != 0) {
        theHeldThread.store(nullptr, std::memory_order_release);
        sem_destroy(&held->taken);
        sem_destroy(&held->release);
        delete held;
        return nullptr;
    }
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    int r;
    while ((r = sem_timedwait(&held->taken, &deadline)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        // The thread may still answer later: leave it a release and never free the record.
        sem_post(&held->release);
        held->abandoned.store(true);
        return nullptr;
    }
    return held;
}

void ReleaseHeldThread(HeldThread* held)
{
    if (!held)
        return;
    theHeldThread.store(nullptr, std::memory_order_release);
    sem_post(&held->release);
    // The held thread may still be inside sem_wait's return path: give it time to
    // leave before the record goes.
    for (int i = 0; i < 1000; ++i) {
        int value = 1;
        sem_getvalue(&held->release, &value);
        if (value == 0)
            break;
        usleep(100);
    }
    usleep(1000);
    sem_destroy(&held->taken);
    sem_destroy(&held->release);
    delete held;
}

uint64_t ContextProgramCounter(const MachineContext& context)
{
    return static_cast<uint64_t>(AsUcontext(&context)->uc_mcontext.gregs[REG_RIP]);
}

uint64_t ContextFramePointer(const MachineContext& context)
{
    return static_cast<uint64_t>(AsUcontext(&context)->uc_mcontext.gregs[REG_RBP]);
}

FrameCursor::FrameCursor(const MachineContext& context, bool signalFrame) : myContext(context)
{
    unw_cursor_t* cursor = reinterpret_cast<unw_cursor_t*>(myCursor);
    unw_context_t* uc = reinterpret_cast<unw_context_t*>(AsUcontext(&myContext));
    AsUcontext(&myContext)->uc_mcontext.fpregs = &AsUcontext(&myContext)->__fpregs_mem;
    myValid = unw_init_local2(cursor, uc, signalFrame ? UNW_INIT_SIGNAL_FRAME : 0) == 0;
}

FrameCursor::~FrameCursor() = default;

uint64_t FrameCursor::ProgramCounter() const
{
    unw_word_t pc = 0;
    unw_get_reg(const_cast<unw_cursor_t*>(reinterpret_cast<const unw_cursor_t*>(myCursor)), UNW_REG_IP, &pc);
    return pc;
}

int FrameCursor::Step()
{
    if (!myValid)
        return -1;
    int r = unw_step(reinterpret_cast<unw_cursor_t*>(myCursor));
    return r > 0 ? 1 : r == 0 ? 0 : -1;
}

bool ReadOwnMemory(uint64_t address, void* buffer, size_t size)
{
    iovec local = {buffer, size};
    iovec remote = {reinterpret_cast<void*>(address), size};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool ProbeReadableMemory(uint64_t address, size_t size)
{
    unsigned char scratch[64];
    if (size > sizeof scratch)
        size = sizeof scratch;
    return ReadOwnMemory(address, scratch, size);
}

} // namespace Platform
