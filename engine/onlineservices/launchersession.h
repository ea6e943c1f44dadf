#pragma once
// The launcher session: created and destroyed by the program's entry, updated at
// start-up until its request completes, one per-frame operation in the Step task.

#include <atomic>
#include <cstdint>

class LauncherSession {
public:
    LauncherSession() = default;
    virtual ~LauncherSession() = default;
    LauncherSession(const LauncherSession&) = delete;
    LauncherSession& operator=(const LauncherSession&) = delete;

    static LauncherSession* Get() { return s_instance.load(std::memory_order_acquire); }
    static LauncherSession* SetInstance(LauncherSession* s) { return s_instance.exchange(s); }
    // Created at start-up, destroyed by the shutdown.
    static LauncherSession* Create() {
        if (Get() == nullptr)
            SetInstance(new LauncherSession);
        return Get();
    }
    static void Destroy() { delete SetInstance(nullptr); }

    virtual void FrameStep() {}

    // The two words its server request carries (from the start-up configuration).
    void SetServerRequestWords(uint32_t first, uint32_t second) {
        m_serverWords[0] = first;
        m_serverWords[1] = second;
    }
    uint32_t GetServerRequestWord(uint32_t index) const { return index < 2 ? m_serverWords[index] : 0; }
    // Pumps until the pending request has completed; without a launcher to speak to
    // no request is pending.
    virtual void Update() {}
    virtual bool HasPendingRequest() const { return false; }

private:
    uint32_t m_serverWords[2] = {0, 0};
    static inline std::atomic<LauncherSession*> s_instance{nullptr};
};
