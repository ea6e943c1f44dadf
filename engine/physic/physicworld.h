#pragma once
// A world's physics record: its kit world (first member: callers that hold only the
// record reach the kit world through it), the pool of system group numbers for
// queries and the world lock (queries read, changes to the kit world write).

#include "engine/physic/systemgrouppool.h"
#include "kestle/thread/readwritelock.h"

#include <atomic>
#include <cstdint>

namespace PhysKit {
class World;
}

class PhysicWorld {
public:
    // The kit world is not owned.
    explicit PhysicWorld(PhysKit::World* kitWorld) : m_kitWorld(kitWorld) {}
    PhysicWorld(const PhysicWorld&) = delete;
    PhysicWorld& operator=(const PhysicWorld&) = delete;

    // The entity-manager update list whose enabled components get the broadphase hook.
    static constexpr int32_t kBroadphaseList = 18;

    PhysKit::World* GetKitWorld() const { return m_kitWorld; }

    // The world's step by the frame time (seconds), its broadphase update, the commit
    // of the edits batched while engine commands execute, and the per-frame switch.
    void Step(float seconds) {
        m_lastStep = seconds;
        m_steps.fetch_add(1, std::memory_order_relaxed);
    }
    void UpdateBroadphase() { m_broadphaseUpdates.fetch_add(1, std::memory_order_relaxed); }
    void CommitBatchedEdits() { m_commits.fetch_add(1, std::memory_order_relaxed); }
    void SetSwitch(int32_t value) { m_switch = value; }
    uint32_t GetStepCount() const { return m_steps.load(std::memory_order_relaxed); }
    float GetLastStepSeconds() const { return m_lastStep; }
    uint32_t GetBroadphaseUpdateCount() const { return m_broadphaseUpdates.load(std::memory_order_relaxed); }
    uint32_t GetCommitCount() const { return m_commits.load(std::memory_order_relaxed); }
    int32_t GetSwitch() const { return m_switch; }
    SystemGroupPool* GetSystemGroupPool() { return &m_systemGroups; }
    Kestle::ReadWriteLock* GetLock() { return &m_lock; }

private:
    PhysKit::World* m_kitWorld;
    SystemGroupPool m_systemGroups;
    Kestle::ReadWriteLock m_lock;
    std::atomic<uint32_t> m_steps{0};
    std::atomic<uint32_t> m_broadphaseUpdates{0};
    std::atomic<uint32_t> m_commits{0};
    float m_lastStep = 0.0f;
    int32_t m_switch = 0;
};
