#include "ai/navigationmanager.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"
#include "kestle/thread/scopedlock.h"

constinit ClassDescriptor NavigationManager::s_classDescriptor =
    Engine::DescribeClass<NavigationManager>("NavigationManager", Component::kClassID);

void NavigationManager::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

int32_t NavigationManager::IndexOf(const Handle& entity) const {
    for (uint32_t i = 0; i < m_tracked.GetSize(); ++i)
        if (m_tracked[i].GetContainer() == entity.GetContainer())
            return int32_t(i);
    return -1;
}

void NavigationManager::AddTrackedEntity(const Handle& entity) {
    Kestle::ScopedLock lock(&m_lock);
    if (entity.Get() && IndexOf(entity) < 0)
        m_tracked.PushBack(entity);
}

void NavigationManager::RemoveTrackedEntity(const Handle& entity) {
    Kestle::ScopedLock lock(&m_lock);
    const int32_t index = IndexOf(entity);
    if (index >= 0)
        m_tracked.Remove(uint32_t(index));
}

bool NavigationManager::IsTracked(const Handle& entity) {
    Kestle::ScopedLock lock(&m_lock);
    return IndexOf(entity) >= 0;
}

uint32_t NavigationManager::GetTrackedCount() {
    Kestle::ScopedLock lock(&m_lock);
    return m_tracked.GetSize();
}
