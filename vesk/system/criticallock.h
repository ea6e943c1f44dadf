#pragma once
// The player's locks: a recursive critical-section lock, the reference-counted lock
// shared by a player and its display-object references, and a recursive spin lock.

#include "platform/sync/recursivelock.h"
#include "vesk/system/refcounted.h"

#include <cstdint>

namespace Vesk {

class CriticalLock {
public:
    static constexpr uint32_t kDefaultSpinCount = 4096;

    CriticalLock() = default;
    CriticalLock(const CriticalLock&) = delete;
    CriticalLock& operator=(const CriticalLock&) = delete;

    void Init() { InitWithSpin(-1); }
    // -1 means the default spin count, 0 a lock that never spins.
    void InitWithSpin(int32_t spinCount) {
        m_storage.SetSpinCount(spinCount == -1 ? kDefaultSpinCount : static_cast<uint32_t>(spinCount));
        m_section = &m_storage;
    }
    void Enter() { m_section->Enter(); }
    void Leave() { m_section->Leave(); }
    bool TryEnter() { return m_section->TryEnter(); }
    // The lock must not be held.
    void Destroy() { m_section = nullptr; }

    bool IsBuilt() const { return m_section != nullptr; }
    uint32_t SpinCount() const { return m_storage.SpinCount(); }
    bool IsHeldByCaller() const { return m_section != nullptr && m_section->IsHeldByCaller(); }

private:
    Platform::Sync::RecursiveLock* m_section = nullptr;
    Platform::Sync::RecursiveLock m_storage{0};
};

// Holds a CriticalLock for a scope.
class CriticalLockScope {
public:
    explicit CriticalLockScope(CriticalLock& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CriticalLockScope() { m_lock.Leave(); }
    CriticalLockScope(const CriticalLockScope&) = delete;
    CriticalLockScope& operator=(const CriticalLockScope&) = delete;

private:
    CriticalLock& m_lock;
};

// A player's lock: lives as long as its last holder, which may be on another thread.
class SharedLock : public RefCounted {
public:
    // Allocated from the host; null when the allocation fails. Starts with count 0.
    static SharedLock* Create();

    ~SharedLock() override { m_lock.Destroy(); }
    void DestroyAndFree() override;

    void Enter() { m_lock.Enter(); }
    void Leave() { m_lock.Leave(); }
    bool TryEnter() { return m_lock.TryEnter(); }
    bool IsHeldByCaller() const { return m_lock.IsHeldByCaller(); }

private:
    SharedLock() { m_lock.Init(); }
    CriticalLock m_lock;
};

// The library lock: built at program start, never destroyed before exit.
CriticalLock& LibraryLock();

// A spin lock that the owning thread may take again; it never waits in the kernel.
class RecursiveSpinLock {
public:
    struct State {
        int32_t lockWord;
        int32_t recursion;
        uint32_t owner;
        int32_t waiters;
    };

    RecursiveSpinLock() : m_state(&m_storage) {}
    RecursiveSpinLock(const RecursiveSpinLock&) = delete;
    RecursiveSpinLock& operator=(const RecursiveSpinLock&) = delete;

    bool TryLock();
    void Lock();
    // Ignored when the caller is not the owner.
    void Unlock();

    int32_t Recursion() const;
    uint32_t Owner() const;

private:
    State* m_state;
    State m_storage{0, 0, 0, 0};
};

} // namespace Vesk
