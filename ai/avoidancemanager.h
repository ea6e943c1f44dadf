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
    // Creates the process-wide one when there is none (never destroyed by the game).
    static AvoidanceManager* Create() {
        if (Get() == nullptr)
            SetInstance(new AvoidanceManager);
        return Get();
    }

    virtual void Update() {}

private:
    static inline std::atomic<AvoidanceManager*> s_instance{nullptr};
};

// The AI start-up's creation of the avoidance manager.
inline AvoidanceManager* AvoidanceSystemInitializeManager() { return AvoidanceManager::Create(); }
