#pragma once
// A world's effects manager. The pipeline's FXUpdate tasks run its per-frame update
// (also for a paused world); the world's post-update runs its step.

#include <atomic>
#include <cstdint>

class World;

class FXManager {
public:
    explicit FXManager(World* world) : m_world(world) {}
    virtual ~FXManager() = default;
    FXManager(const FXManager&) = delete;
    FXManager& operator=(const FXManager&) = delete;

    virtual void Update() { m_updates.fetch_add(1, std::memory_order_relaxed); }
    virtual void Step() {}
    virtual void Stop() {}
    virtual void Detach() {}

    World* GetWorld() const { return m_world; }
    uint32_t GetUpdateCount() const { return m_updates.load(std::memory_order_relaxed); }

private:
    World* m_world;
    std::atomic<uint32_t> m_updates{0};
};
