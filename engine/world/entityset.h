#pragma once
// A set of entities the world updates together (the AI and skeleton interaction
// sets): the entities, changes queued from any thread and applied on demand, the
// update list the set stands beside and the component class of its entries.

#include "engine/task/listtask.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <cstdint>

class ClassDescriptor;
class Component;
class Entity;

class EntitySet {
public:
    EntitySet() = default;
    EntitySet(const EntitySet&) = delete;
    EntitySet& operator=(const EntitySet&) = delete;

    void Configure(int32_t updateList, const ClassDescriptor* componentClass) {
        m_updateList = updateList;
        m_componentClass = componentClass;
    }
    int32_t GetUpdateList() const { return m_updateList; }
    const ClassDescriptor* GetComponentClass() const { return m_componentClass; }

    // Queued; the set changes when the pending changes are applied.
    void QueueAdd(Entity* entity);
    void QueueRemove(Entity* entity);
    // Under the set's lock, in the order queued.
    void ApplyPendingChanges();
    uint32_t GetCount() const { return m_entities.GetSize(); }
    Entity* GetAt(uint32_t index) const { return m_entities[index]; }

    // Appends the component of the set's class of every entity, last entity first.
    // Entities without such a component yield nothing. False when allocation failed.
    bool AppendSetComponents(System::ListTaskBase* task);

private:
    struct Change {
        Entity* entity;
        bool add;
    };
    SmallArray<Entity*> m_entities;
    SmallArray<Change> m_pending;
    Kestle::CriticalSection m_lock;
    int32_t m_updateList = -1;
    const ClassDescriptor* m_componentClass = nullptr;
};
