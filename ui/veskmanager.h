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
    // The player's display switch (on at start); the engine options turn it off.
    void SetDisplaySwitch(bool on) { m_displaySwitch.store(on ? 1 : 0, std::memory_order_relaxed); }
    bool GetDisplaySwitch() const { return m_displaySwitch.load(std::memory_order_relaxed) != 0; }
    // Creates the process-wide one when there is none (never destroyed by the game).
    static VeskManager* Initialize() {
        if (Get() == nullptr)
            SetInstance(new VeskManager);
        return Get();
    }
    virtual void ShowWorldTransition(uint32_t worldObjectID, World* first, World* second) {
        (void)worldObjectID;
        (void)first;
        (void)second;
    }

private:
    std::atomic<uint8_t> m_displaySwitch{1};
    static inline std::atomic<VeskManager*> s_instance{nullptr};
};
