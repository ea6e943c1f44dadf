#pragma once
// The UI player's engine manager as the frame reaches it: its step (the VeskStep task)
// and the world-transition screen that the engine context's world-event listener opens.

#include <atomic>
#include <cstdint>

class World;

class VeskManager {
public:
    VeskManager() = default;
    virtual ~VeskManager() = default;
    VeskManager(const VeskManager&) = delete;
    VeskManager& operator=(const VeskManager&) = delete;

    static VeskManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static VeskManager* SetInstance(VeskManager* m) { return s_instance.exchange(m); }

    virtual void Step() {}
    virtual void ShowWorldTransition(uint32_t worldObjectID, World* first, World* second) {
        (void)worldObjectID;
        (void)first;
        (void)second;
    }

private:
    static inline std::atomic<VeskManager*> s_instance{nullptr};
};
