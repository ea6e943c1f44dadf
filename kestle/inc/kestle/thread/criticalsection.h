#pragma once
// The framework's lock: recursive for the holding thread; a contended Enter spins
// (4096 tries by default) before it sleeps.

#include "platform/sync/recursivelock.h"

#include <cstdint>

namespace Kestle {

class CriticalSection {
public:
    static constexpr uint32_t kDefaultSpinCount = 4096;

    CriticalSection() : m_section(&m_storage), m_storage(kDefaultSpinCount) {}
    // -1 means the default spin count, 0 no spinning.
    explicit CriticalSection(int32_t spinCount)
        : m_section(&m_storage),
          m_storage(spinCount == -1 ? kDefaultSpinCount : static_cast<uint32_t>(spinCount)) {}
    struct NoSpin {};
    explicit CriticalSection(NoSpin) : m_section(&m_storage), m_storage(0) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    ~CriticalSection() = default;

    int Enter() {
        m_section->Enter();
        return 0;
    }
    int Leave() {
        m_section->Leave();
        return 0;
    }
    bool TryEnter() { return m_section->TryEnter(); }

    uint32_t SpinCount() const { return m_section->SpinCount(); }
    bool IsHeldByCaller() const { return m_section->IsHeldByCaller(); }

private:
    Platform::Sync::RecursiveLock* m_section;
    Platform::Sync::RecursiveLock m_storage;
};

} // namespace Kestle
