#include "engine/world/entityset.h"

#include "engine/component/component.h"
#include "engine/world/entity.h"
#include "kestle/thread/scopedlock.h"

void EntitySet::QueueAdd(Entity* entity) {
    Kestle::ScopedLock lock(&m_lock);
    m_pending.PushBack(Change{entity, true});
}

void EntitySet::QueueRemove(Entity* entity) {
    Kestle::ScopedLock lock(&m_lock);
    m_pending.PushBack(Change{entity, false});
}

void EntitySet::ApplyPendingChanges() {
    Kestle::ScopedLock lock(&m_lock);
    for (const Change& change : m_pending) {
        if (change.entity == nullptr)
            continue;
        if (change.add) {
            if (!m_entities.Contains(change.entity))
                m_entities.PushBack(change.entity);
        } else {
            m_entities.RemoveValue(change.entity);
        }
    }
    m_pending.Clear();
}

bool EntitySet::AppendSetComponents(System::ListTaskBase* task) {
    const int32_t n = int32_t(m_entities.GetSize());
    if (n == 0)
        return true;
    const int32_t held = task->GetRemaining() > 0 ? task->GetRemaining() : 0;
    if (task->GetCapacity() < held + n || !task->OwnsItems())
        if (!task->Reserve(held + n, held))
            return false;
    for (int32_t i = n; i-- > 0;) {
        Component* component = m_entities[uint32_t(i)]->GetComponent(m_componentClass);
        // An entity without the set's component yields no item: a null would end a
        // one-by-one worker's loop early.
        if (component != nullptr)
            task->AppendRaw(component);
    }
    return true;
}
