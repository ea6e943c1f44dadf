#include "platform/sync/futex.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform::Sync {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is one plain word");

bool FutexWait(std::atomic<uint32_t>* word, uint32_t expected, int64_t timeoutMs) {
    timespec ts{};
    timespec* pts = nullptr;
    if (timeoutMs >= 0) {
        ts.tv_sec = static_cast<time_t>(timeoutMs / 1000);
        ts.tv_nsec = static_cast<long>((timeoutMs % 1000) * 1000000);
        pts = &ts;
    }
    const long r = syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, pts, nullptr, 0);
    return !(r == -1 && errno == ETIMEDOUT);
}

void FutexWake(std::atomic<uint32_t>* word, uint32_t count) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, static_cast<int>(count), nullptr, nullptr, 0);
}

void FutexWakeAll(std::atomic<uint32_t>* word) { FutexWake(word, INT_MAX); }

} // namespace Platform::Sync
