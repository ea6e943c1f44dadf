#include "vesk/system/criticallock.h"

#include "vesk/system/systeminfo.h"
#include "vesk/system/vesksystem.h"

#include <new>

namespace Vesk {

SharedLock* SharedLock::Create() {
    void* storage = VeskSystem::HostAlloc(sizeof(SharedLock), 8, nullptr);
    if (storage == nullptr)
        return nullptr;
    return new (storage) SharedLock();
}

void SharedLock::DestroyAndFree() {
    this->~SharedLock();
    VeskSystem::HostFree(this);
}

CriticalLock& LibraryLock() {
    static CriticalLock* lock = [] {
        static CriticalLock storage;
        storage.Init();
        return &storage;
    }();
    return *lock;
}

bool RecursiveSpinLock::TryLock() {
    const uint32_t self = VeskSystem::GetCurrentThreadId();
    if (__atomic_load_n(&m_state->owner, __ATOMIC_RELAXED) == self) {
        ++m_state->recursion;
        return true;
    }
    int32_t expected = 0;
    if (!__atomic_compare_exchange_n(&m_state->lockWord, &expected, 1, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
        return false;
    __atomic_store_n(&m_state->owner, self, __ATOMIC_RELAXED);
    m_state->recursion = 1;
    return true;
}

void RecursiveSpinLock::Lock() {
    const uint32_t self = VeskSystem::GetCurrentThreadId();
    if (__atomic_load_n(&m_state->owner, __ATOMIC_RELAXED) == self) {
        ++m_state->recursion;
        return;
    }
    __atomic_add_fetch(&m_state->waiters, 1, __ATOMIC_SEQ_CST);
    for (;;) {
        int32_t expected = 0;
        if (__atomic_compare_exchange_n(&m_state->lockWord, &expected, 1, false, __ATOMIC_ACQUIRE,
                                        __ATOMIC_RELAXED))
            break;
        if (SystemInfo::ProcessorCount() == 1 || __atomic_load_n(&m_state->waiters, __ATOMIC_RELAXED) > 1)
            VeskSystem::SwitchToThread();
    }
    __atomic_store_n(&m_state->owner, self, __ATOMIC_RELAXED);
    m_state->recursion = 1;
    __atomic_sub_fetch(&m_state->waiters, 1, __ATOMIC_SEQ_CST);
}

void RecursiveSpinLock::Unlock() {
    if (__atomic_load_n(&m_state->owner, __ATOMIC_RELAXED) != VeskSystem::GetCurrentThreadId())
        return;
    if (--m_state->recursion == 0) {
        __atomic_store_n(&m_state->owner, 0u, __ATOMIC_RELAXED);
        __atomic_store_n(&m_state->lockWord, 0, __ATOMIC_RELEASE);
    }
}

int32_t RecursiveSpinLock::Recursion() const { return m_state->recursion; }
uint32_t RecursiveSpinLock::Owner() const { return __atomic_load_n(&m_state->owner, __ATOMIC_RELAXED); }

} // namespace Vesk
