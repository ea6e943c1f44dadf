#include "engine/world/spawningregistry.h"

bool SpawningRegistry::AddSource(SpawnSource* source) {
    if (!source || m_sources.Contains(source))
        return false;
    const uint32_t size = m_sources.GetSize();
    return m_sources.PushBack(source) != size;
}
