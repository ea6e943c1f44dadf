#pragma once
// The launcher session as the frame sees it: one per-frame operation in the Step task.

#include <atomic>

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

private:
    static inline std::atomic<LauncherSession*> s_instance{nullptr};
};
