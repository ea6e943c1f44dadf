#pragma once
// The scene manager as the world restart sees it: one restart hook.

#include <atomic>

class SceneManager {
public:
    SceneManager() = default;
    virtual ~SceneManager() = default;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    static SceneManager* Get() { return s_instance.load(std::memory_order_acquire); }
    static SceneManager* SetInstance(SceneManager* m) { return s_instance.exchange(m); }

    virtual void Restart() {}

private:
    static inline std::atomic<SceneManager*> s_instance{nullptr};
};
