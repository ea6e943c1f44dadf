#pragma once
// The world's navigation manager component: keeps the moving characters it
// tracks. The tracked list has its own lock.

#include "engine/component/component.h"
#include "engine/object/handle.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

class NavigationManager : public Component {
    KV_REFLECTED_CLASS(NavigationManager)

public:
    NavigationManager() = default;

    // Adds the handle when it resolves and its entity is not tracked yet.
    void AddTrackedEntity(const Handle& entity);
    // Removes the entity's entry when there is one.
    void RemoveTrackedEntity(const Handle& entity);
    bool IsTracked(const Handle& entity);
    uint32_t GetTrackedCount();

private:
    int32_t IndexOf(const Handle& entity) const;

    Kestle::CriticalSection m_lock;
    SmallArray<Handle> m_tracked;
};
