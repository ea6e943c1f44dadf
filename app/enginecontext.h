#pragma once
// The engine context: created once during the engine's bootstrap and destroyed at
// shutdown. It holds the loaded worlds in chaining order, the current world and the
// byte set while a world is being loaded or unloaded.

#include "kestle/containers/smallarray.h"

#include <atomic>
#include <cstdint>

class World;

class EngineContext {
public:
    static EngineContext* Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static EngineContext* Get() { return s_instance; }
    static bool Exists() { return s_instance != nullptr; }

    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // One byte with two names: set while a world is loaded or unloaded.
    bool IsChangingWorld() const { return m_changingWorld.load(std::memory_order_acquire) != 0; }
    bool IsUnloading() const { return IsChangingWorld(); }
    void SetChangingWorld(bool changing) { m_changingWorld.store(changing ? 1 : 0, std::memory_order_release); }

    // Loaded worlds in the order the engine loop chains them (not owned).
    bool AddWorld(World* world);
    bool RemoveWorld(World* world);
    World* const* WorldsBegin() const { return m_worlds.begin(); }
    World* const* WorldsEnd() const { return m_worlds.begin() + m_worlds.GetSize(); }
    uint32_t GetWorldCount() const { return m_worlds.GetSize(); }

    World* GetCurrentWorld() const { return m_currentWorld; }
    void SetCurrentWorld(World* world) { m_currentWorld = world; }

private:
    EngineContext() = default;
    ~EngineContext() = default;

    static EngineContext* s_instance;
    SmallArray<World*> m_worlds;
    World* m_currentWorld = nullptr;
    std::atomic<uint8_t> m_changingWorld{0};
};

namespace Engine {
// The engine context's current world, or null (also without a context).
World* GetCurrentWorld();
} // namespace Engine
