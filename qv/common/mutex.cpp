#include "qv/common/mutex.h"

#include "platform/thread/thread.h"
#include "qv/common/logger.h"

namespace qv::common {

namespace {

// The platform asks the kernel each time; a thread's id never changes while it runs.
uint32_t CurrentThreadId()
{
    thread_local uint32_t tId = 0;
    if (tId == 0)
        tId = Platform::GetCurrentThreadId();
    return tId;
}

} // namespace

Mutex::Mutex() = default;

Mutex::~Mutex()
{
    myLockCount = kRetiredCount;
}

void Mutex::Lock()
{
    if (!myLock.try_lock())
        myLock.lock();
    myOwnerThread.store(CurrentThreadId(), std::memory_order_relaxed);
    ++myLockCount;
}

void Mutex::Unlock()
{
    QV_ASSERT(myLockCount != 0 && myLockCount != kRetiredCount);
    QV_ASSERT(IsHeldByCurrentThread());
    if (--myLockCount == 0)
        myOwnerThread.store(0, std::memory_order_relaxed);
    myLock.unlock();
}

bool Mutex::IsHeldByCurrentThread() const
{
    return GetOwnerThread() == CurrentThreadId();
}

} // namespace qv::common
