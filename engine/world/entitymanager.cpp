#include "engine/world/entitymanager.h"

#include "engine/component/component.h"

bool EntityManager::AddToUpdateList(Component* component, int32_t list) {
    if (component == nullptr || !IsValidList(list))
        return false;
    Kestle::ScopedLock lock(&m_lists[list].lock);
    SmallArray<Component*>& items = m_lists[list].items;
    if (items.Contains(component))
        return false;
    const uint32_t size = items.GetSize();
    return items.PushBack(component) != size;
}

bool EntityManager::RemoveFromUpdateList(Component* component, int32_t list) {
    if (component == nullptr || !IsValidList(list))
        return false;
    Kestle::ScopedLock lock(&m_lists[list].lock);
    return m_lists[list].items.RemoveValue(component);
}

uint32_t EntityManager::GetUpdateListSize(int32_t list) {
    if (!IsValidList(list))
        return 0;
    Kestle::ScopedLock lock(&m_lists[list].lock);
    return m_lists[list].items.GetSize();
}

bool EntityManager::IsInUpdateList(Component* component, int32_t list) {
    if (!IsValidList(list))
        return false;
    Kestle::ScopedLock lock(&m_lists[list].lock);
    return m_lists[list].items.Contains(component);
}

bool EntityManager::CloneInto(EntityManager* target) {
    if (target == this)
        return true;
    for (int32_t list = 0; list < kUpdateListCount; ++list) {
        Kestle::ScopedLock lock(&m_lists[list].lock);
        for (Component* component : m_lists[list].items)
            if (!target->IsInUpdateList(component, list) && !target->AddToUpdateList(component, list))
                return false;
    }
    return true;
}
