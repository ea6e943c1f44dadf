#pragma once
// Records which thread currently owns an object that one thread at a time may enter (the
// scheduler keeps one to know its dispatching thread and refuse waits from it).

#include "ostrel/core/rootobject.h"

#include <atomic>
#include <cstdint>

namespace Ostrel {

class CallPolicy : public RootObject {
public:
    ~CallPolicy() override = default;
    virtual void Enter() = 0;
    virtual uint32_t Leave() = 0;
};

class SingleThreadCallPolicy : public CallPolicy {
public:
    void Enter() override;
    // Returns the new nesting count.
    uint32_t Leave() override;
    bool IsCurrentThread() const;
    uint32_t GetNestingCount() const { return m_nesting.load(std::memory_order_relaxed); }
    uint32_t GetOwner() const { return m_owner.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_nesting{0};
    std::atomic<uint32_t> m_owner{0};
};

} // namespace Ostrel
