#include "qv/common/mutex.h"

#include "platform/thread/thread.h"
#include "qv/common/logger.h"

namespace qv::common {

Mutex::Mutex() = default;

Mutex::~Mutex()
{
    myLockCount = kRetiredCount;
}

void Mutex::Lock()
{
    if (!myLock.try_lock())
        myLock.lock();
    myOwnerThread.store(Platform::GetCurrentThreadId(), std::memory_order_relaxed);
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
    return GetOwnerThread() == Platform::GetCurrentThreadId();
}

} // namespace qv::common
