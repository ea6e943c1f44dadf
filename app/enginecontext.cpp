#include "app/enginecontext.h"

EngineContext* EngineContext::s_instance = nullptr;

EngineContext* EngineContext::Create() {
    if (s_instance == nullptr)
        s_instance = new EngineContext;
    return s_instance;
}

void EngineContext::Destroy() {
    delete s_instance;
    s_instance = nullptr;
}

bool EngineContext::AddWorld(World* world) {
    if (world == nullptr || m_worlds.Contains(world))
        return false;
    const uint32_t size = m_worlds.GetSize();
    return m_worlds.PushBack(world) != size;
}

bool EngineContext::RemoveWorld(World* world) {
    if (m_currentWorld == world)
        m_currentWorld = nullptr;
    // Chaining order must survive a removal.
    for (uint32_t i = 0; i < m_worlds.GetSize(); ++i)
        if (m_worlds[i] == world) {
            m_worlds.RemoveAt(i);
            return true;
        }
    return false;
}

namespace Engine {
World* GetCurrentWorld() { return EngineContext::Exists() ? EngineContext::Get()->GetCurrentWorld() : nullptr; }
} // namespace Engine
