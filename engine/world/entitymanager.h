#pragma once
// A world's entity manager: the 30 per-kind update lists that components join to be
// updated by the world's pipeline, each under its own lock, and the gather that
// copies a list into a list task before the task runs.

#include "engine/task/listtask.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/scopedlock.h"

#include <atomic>
#include <cstdint>

class Component;
class World;

class EntityManager {
public:
    static constexpr int32_t kUpdateListCount = 30;

    EntityManager() = default;
    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    World* GetOwner() const { return m_owner; }
    void SetOwner(World* world) { m_owner = world; }

    // A component is in a list at most once; false for a bad index, a null component
    // or one already listed.
    bool AddToUpdateList(Component* component, int32_t list);
    bool RemoveFromUpdateList(Component* component, int32_t list);
    uint32_t GetUpdateListSize(int32_t list);
    bool IsInUpdateList(Component* component, int32_t list);

    // Walks a list under its lock.
    template <typename F>
    void ForEachInUpdateList(int32_t list, F&& function) {
        if (!IsValidList(list))
            return;
        Kestle::ScopedLock lock(&m_lists[list].lock);
        for (Component* component : m_lists[list].items)
            function(component);
    }

    // Copies the list into the task (exact-size growth); an empty list changes nothing.
    template <typename T>
    bool GatherUpdateList(int32_t list, System::ListTask<T>* task) {
        if (!IsValidList(list) || task == nullptr)
            return false;
        Kestle::ScopedLock lock(&m_lists[list].lock);
        const int32_t n = int32_t(m_lists[list].items.GetSize());
        if (n <= 0)
            return true;
        if (!task->Reserve(n, 0))
            return false;
        task->SetRemaining(0);
        void** items = task->GetRawItems();
        Component* const* source = m_lists[list].items.begin();
        for (int32_t i = 0; i < n; ++i)
            items[i] = static_cast<T*>(source[i]);
        task->SetRemaining(n);
        return true;
    }

    // The per-frame entity-manager step the world's frame hooks run, and its stop step.
    void Step() { m_steps.fetch_add(1, std::memory_order_relaxed); }
    void Stop() { m_stopped = true; }
    uint32_t GetStepCount() const { return m_steps.load(std::memory_order_relaxed); }
    bool IsStopped() const { return m_stopped; }

    // A clone gets the same lists (the components are shared, not cloned).
    bool CloneInto(EntityManager* target);

private:
    static bool IsValidList(int32_t list) { return list >= 0 && list < kUpdateListCount; }

    struct UpdateList {
        SmallArray<Component*> items;
        Kestle::CriticalSection lock;
    };

    UpdateList m_lists[kUpdateListCount];
    World* m_owner = nullptr;
    std::atomic<uint32_t> m_steps{0};
    bool m_stopped = false;
};
