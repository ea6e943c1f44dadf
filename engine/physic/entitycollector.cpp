#include "engine/physic/entitycollector.h"

#include "engine/world/entity.h"
#include "engine/world/hierarchy.h"

bool EntityCollector::Add(Entity* entity) {
    if (entity == nullptr || Contains(entity))
        return false;
    const uint32_t size = m_entities.GetSize();
    return m_entities.PushBack(entity) != size;
}

bool EntityCollector::Contains(const Entity* entity) const {
    for (Entity* e : m_entities)
        if (e == entity)
            return true;
    return false;
}

void EntityCollector::CollectRecursive(Entity* entity) {
    if (!Add(entity))
        return;
    const Hierarchy* node = entity->GetHierarchy();
    if (node == nullptr)
        return;
    for (Entity* child = node->GetChild(); child != nullptr;) {
        CollectRecursive(child);
        const Hierarchy* childNode = child->GetHierarchy();
        child = childNode != nullptr ? childNode->GetSibling() : nullptr;
    }
}
