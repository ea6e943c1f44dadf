#pragma once
// The online-services starter, created by the bootstrap and stepped once per frame by
// the application. A start-up whose world comes from the configuration clears its
// first-start flag and marks the start-up as direct.

#include <atomic>
#include <cstdint>

class OnlineServicesStarter {
public:
    OnlineServicesStarter() = default;
    virtual ~OnlineServicesStarter() = default;
    OnlineServicesStarter(const OnlineServicesStarter&) = delete;
    OnlineServicesStarter& operator=(const OnlineServicesStarter&) = delete;

    static OnlineServicesStarter* Get() { return s_instance.load(std::memory_order_acquire); }
    static OnlineServicesStarter* SetInstance(OnlineServicesStarter* s) { return s_instance.exchange(s); }
    // Creates the process-wide one when there is none (never destroyed by the game).
    static OnlineServicesStarter* Create() {
        if (Get() == nullptr)
            SetInstance(new OnlineServicesStarter);
        return Get();
    }

    virtual void Step() { m_steps.fetch_add(1, std::memory_order_relaxed); }
    void SetDirectStartup() {
        m_firstStart = 0;
        m_directStart = 1;
    }
    uint8_t IsFirstStart() const { return m_firstStart; }
    uint8_t IsDirectStart() const { return m_directStart; }
    uint8_t GetActivePad() const { return m_activePad; }
    uint32_t GetStepCount() const { return m_steps.load(std::memory_order_relaxed); }

private:
    uint8_t m_firstStart = 1;
    uint8_t m_directStart = 0;
    uint8_t m_activePad = 0;
    std::atomic<uint32_t> m_steps{0};
    static inline std::atomic<OnlineServicesStarter*> s_instance{nullptr};
};
