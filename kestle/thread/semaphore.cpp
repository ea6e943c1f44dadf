#include "kestle/thread/semaphore.h"

#include "platform/sync/waitable.h"

#include <new>

namespace Kestle {

bool Semaphore::Create(int32_t initialCount, int32_t maximumCount) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        Close();
        return false;
    }
    Attach(new (std::nothrow) Platform::Sync::SemaphoreObject(initialCount, maximumCount));
    return IsValid();
}

void Semaphore::Wait() {
    if (m_object)
        m_object->Wait(-1);
}

bool Semaphore::WaitTimeout(uint32_t milliseconds) { return m_object && m_object->Wait(milliseconds); }

bool Semaphore::Release() { return m_object && static_cast<Platform::Sync::SemaphoreObject*>(m_object)->Release(1); }

bool Semaphore::TryWait() { return m_object && m_object->Wait(0); }

} // namespace Kestle
