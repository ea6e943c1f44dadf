#pragma once
// A manual-reset event: Set wakes every waiter and stays set until Reset.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qv::common {

class Event {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    explicit Event(bool initiallySet = false) : mySet(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when signalled, false on time-out.
    bool Wait(uint32_t milliseconds);
    void Wait();

private:
    mutable std::mutex myLock;
    std::condition_variable myCondition;
    bool mySet;
};

} // namespace qv::common
