#pragma once
// The guidance system's and the crowd's managers as the engine's start-up creates
// them: process-wide, created once, never destroyed by the game.

#include <atomic>

class GuidanceSystemManager {
public:
    static GuidanceSystemManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static GuidanceSystemManager* InitializeManager() {
        if (!Get())
            s_instance.store(new GuidanceSystemManager, std::memory_order_release);
        return Get();
    }

private:
    static inline std::atomic<GuidanceSystemManager*> s_instance{nullptr};
};

inline GuidanceSystemManager* GuidanceSystemManagerInitializeManager() {
    return GuidanceSystemManager::InitializeManager();
}

class CrowdManager {
public:
    static CrowdManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static CrowdManager* Create() {
        if (!Get())
            s_instance.store(new CrowdManager, std::memory_order_release);
        return Get();
    }

private:
    static inline std::atomic<CrowdManager*> s_instance{nullptr};
};
