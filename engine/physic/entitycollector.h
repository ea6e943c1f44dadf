#pragma once
// A set of entities kept in insertion order, each at most once.

#include "kestle/containers/smallarray.h"

class Entity;

class EntityCollector {
public:
    EntityCollector() = default;
    EntityCollector(const EntityCollector&) = delete;
    EntityCollector& operator=(const EntityCollector&) = delete;

    // False when the entity is null or already there (or the set cannot grow).
    bool Add(Entity* entity);
    bool Contains(const Entity* entity) const;
    // The entity and its child entities down its hierarchy, each once.
    void CollectRecursive(Entity* entity);
    uint32_t GetCount() const { return m_entities.GetSize(); }
    Entity* GetAt(uint32_t index) const { return m_entities[index]; }
    // Count 0; the storage stays.
    void Clear() { m_entities.ResetSize(); }

private:
    SmallArray<Entity*> m_entities;
};
