#pragma once
// The avoidance manager as the frame's end-of-frame group runs it.

#include <atomic>

class AvoidanceManager {
public:
    AvoidanceManager() = default;
    virtual ~AvoidanceManager() = default;
    AvoidanceManager(const AvoidanceManager&) = delete;
    AvoidanceManager& operator=(const AvoidanceManager&) = delete;

    static AvoidanceManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static AvoidanceManager* SetInstance(AvoidanceManager* m) { return s_instance.exchange(m); }

    virtual void Update() {}

private:
    static inline std::atomic<AvoidanceManager*> s_instance{nullptr};
};
