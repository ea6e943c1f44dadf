#include "graphic/worldviewregistry.h"

namespace Graphic {

WorldViewRegistry* WorldViewRegistry::Get() {
    static WorldViewRegistry* registry = new WorldViewRegistry;
    return registry;
}

bool WorldViewRegistry::Register(WorldView* view) {
    if (view == nullptr || m_views.Contains(view))
        return false;
    const uint32_t size = m_views.GetSize();
    return m_views.PushBack(view) != size;
}

bool WorldViewRegistry::Unregister(WorldView* view) { return m_views.RemoveValue(view); }

void WorldViewRegistry::SwitchWorld(World* oldWorld, World* newWorld) {
    for (WorldView* view : m_views)
        if (view->GetWorld() == nullptr || view->GetWorld() == oldWorld)
            view->SetWorld(newWorld);
}

} // namespace Graphic
