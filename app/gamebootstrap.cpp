#include "app/gamebootstrap.h"

#include <atomic>

namespace {
std::atomic<GameBootstrap*> g_gameBootstrap{nullptr};
}

const char* GameBootstrap::GetWorldName(uint32_t objectID) const {
    for (const WorldEntry& entry : m_worlds)
        if (entry.objectID == objectID)
            return entry.name ? entry.name : "";
    return "Unknown";
}

namespace Engine {
GameBootstrap* GetGameBootstrap() { return g_gameBootstrap.load(std::memory_order_acquire); }
void SetGameBootstrap(GameBootstrap* bootstrap) { g_gameBootstrap.store(bootstrap, std::memory_order_release); }
} // namespace Engine
