#pragma once
// The engine command queue: world-model changes posted from any thread and executed
// at the start of the engine frame. Entity adds and removes and calls go to the
// immediate ring and run in full each frame; parent changes to the parent ring; world
// and data-block changes to the deferred path, one per frame unless the backlog grows
// past three quarters, a world change is under way or the loop flushes synchronously.
//
// Posts to a full ring are refused: the post answers false, nothing is counted, and an
// entity's pending-add count is left as it was, so it keeps matching the queued commands.

#include "engine/task/enginecommand.h"
#include "engine/world/hierarchy.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"
#include "system/math/matrix44.h"

#include <atomic>
#include <cstdint>

class Entity;
class GridCellDataBlock;
class World;

namespace Engine {

class EngineCommandHandler;

struct ParentCommand {
    Handle entity;
    HierarchyConstraint link = HierarchyConstraint_ALL;
    zefMatrix44 localMatrix;
    uint8_t hasMatrix = 0;
    int32_t value = 0;
};

class EngineCommandQueue {
public:
    static constexpr uint32_t kImmediateCapacity = 1024;
    static constexpr uint32_t kParentCapacity = 256;
    static constexpr uint32_t kDeferredCapacity = 128;
    // World::AddEntity's sub-area: none.
    static constexpr uint16_t kNoSubArea = 0xffff;

    EngineCommandQueue();
    ~EngineCommandQueue();
    EngineCommandQueue(const EngineCommandQueue&) = delete;
    EngineCommandQueue& operator=(const EngineCommandQueue&) = delete;

    // Posts, from any thread. False when a ring was full (nothing changed then).
    bool PostAddEntity(World* world, Entity* entity, uint16_t subArea);
    bool PostRemoveEntity(World* world, Entity* entity);
    void PostUnloadWorld(World* world);
    bool PostCall(const System::Delegate& call, bool defer);
    bool PostCallWithArgument(const ArgumentCall& call, uint32_t argument, bool defer);
    void PostAddDataBlock(World* world, GridCellDataBlock* block, RefCountedObject* payload, uint16_t value);
    void PostRemoveDataBlock(World* world, GridCellDataBlock* block, uint16_t value);
    bool PostSetParent(Entity* entity, HierarchyConstraint link, int32_t value);
    bool PostSetParentWithLocalMatrix(Entity* entity, HierarchyConstraint link, const zefMatrix44& localMatrix,
                                      int32_t value);

    // False when already registered.
    bool AddHandler(EngineCommandHandler* handler);
    bool RemoveHandler(EngineCommandHandler* handler);
    bool IsExecuting() const { return m_executing.load(std::memory_order_acquire) != 0; }

    // Engine side only, never at the same time as Execute.
    void Flush();
    void Execute();

    // Diagnostics.
    uint32_t GetImmediateCount();
    uint32_t GetParentCount();
    uint32_t GetDeferredRingCount();
    uint32_t GetDeferredListCount();
    uint32_t GetRefusedCount() const { return m_refusedTotal.load(std::memory_order_relaxed); }
    // The number of deferred records Execute would run now.
    uint32_t DeferredBudget() const;

private:
    // Queues a parent command; a full ring refuses it and counts the refusal.
    bool PushParent(const ParentCommand& command);

    template <typename T>
    struct Ring {
        T* storage = nullptr;
        uint32_t count = 0;
        uint32_t write = 0;
        uint32_t read = 0;
        uint32_t capacity = 0;
        bool Push(const T& record);
        bool Pop(T* out);
    };

    bool PostImmediate(const EngineCommand& command);
    void ExecuteCommand(const EngineCommand& command);

    Kestle::CriticalSection m_immediateLock;
    Ring<EngineCommand> m_immediate;
    std::atomic<int32_t> m_immediateRunnable{0};
    std::atomic<int32_t> m_immediatePosted{0};
    Kestle::CriticalSection m_parentLock;
    Ring<ParentCommand> m_parents;
    std::atomic<int32_t> m_parentRunnable{0};
    std::atomic<int32_t> m_parentPosted{0};
    SmallArray<EngineCommandHandler*> m_handlers;
    std::atomic<uint8_t> m_executing{0};
    mutable Kestle::CriticalSection m_deferredLock;
    SmallArray<EngineCommand> m_deferredList;
    Ring<EngineCommand> m_deferred;
    std::atomic<uint32_t> m_refused{0};
    std::atomic<uint32_t> m_refusedTotal{0};
};

// The one queue: created by the engine's start-up and destroyed at its shutdown.
EngineCommandQueue* CreateEngineCommandQueue();
void DestroyEngineCommandQueue();
// Null before creation and after destruction.
EngineCommandQueue* GetEngineCommandQueue();

} // namespace Engine
