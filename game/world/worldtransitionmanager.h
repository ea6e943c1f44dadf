#pragma once
// The world-transition manager (object id 2105) as the world restart reads it: the
// world it references stays out of the restart.

#include <atomic>
#include <cstdint>

class World;

class WorldTransitionManager {
public:
    static constexpr uint32_t kObjectID = 2105;

    WorldTransitionManager() = default;
    WorldTransitionManager(const WorldTransitionManager&) = delete;
    WorldTransitionManager& operator=(const WorldTransitionManager&) = delete;

    static WorldTransitionManager* GetInstance() { return s_instance.load(std::memory_order_acquire); }
    static WorldTransitionManager* SetInstance(WorldTransitionManager* m) { return s_instance.exchange(m); }

    World* GetWorld() const { return m_world; }
    void SetWorld(World* world) { m_world = world; }

private:
    World* m_world = nullptr;
    static inline std::atomic<WorldTransitionManager*> s_instance{nullptr};
};
