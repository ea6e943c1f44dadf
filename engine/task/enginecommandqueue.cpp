#include "engine/task/enginecommandqueue.h"

#include "app/enginecontext.h"
#include "app/engineloop.h"
#include "engine/archive/gridcelldatablock.h"
#include "engine/object/refcountedobject.h"
#include "engine/physic/physicworld.h"
#include "engine/task/enginecommandhandler.h"
#include "engine/task/task.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "graphic/commandmanager.h"
#include "kestle/thread/scopedlock.h"

namespace Engine {

namespace {

EngineCommandQueue* g_engineCommandQueue = nullptr;

void DropPayload(RefCountedObject* payload) {
    if (payload != nullptr && payload->ReleaseReference() == 0)
        payload->RequestRelease();
}

template <typename T>
T* ResolveAs(const Handle& handle) {
    ManagedObject* object = handle.Get();
    if (object == nullptr || !object->IsKindOf(T::GetStaticClassDescriptor()))
        return nullptr;
    return static_cast<T*>(object);
}

} // namespace

// --- Records -------------------------------------------------------------------------

EngineCommand::EngineCommand(const EngineCommand& other)
    : kind(other.kind), target(other.target), object(other.object), call(other.call),
      callWithArgument(other.callWithArgument), value(other.value), payload(other.payload) {
    if (payload)
        payload->AddReference();
}

EngineCommand& EngineCommand::operator=(const EngineCommand& other) {
    if (this == &other)
        return *this;
    if (other.payload)
        other.payload->AddReference();
    DropPayload(payload);
    kind = other.kind;
    target = other.target;
    object = other.object;
    call = other.call;
    callWithArgument = other.callWithArgument;
    value = other.value;
    payload = other.payload;
    return *this;
}

EngineCommand::~EngineCommand() { DropPayload(payload); }

template <typename T>
bool EngineCommandQueue::Ring<T>::Push(const T& record) {
    if (count >= capacity)
        return false;
    storage[write] = record;
    ++count;
    write = (write + 1) % capacity;
    return true;
}

template <typename T>
bool EngineCommandQueue::Ring<T>::Pop(T* out) {
    if (count == 0)
        return false;
    *out = storage[read];
    // The slot lets go of its references now, not when it is next written.
    storage[read] = T();
    --count;
    read = (read + 1) % capacity;
    return true;
}

// --- Queue ---------------------------------------------------------------------------

EngineCommandQueue::EngineCommandQueue() {
    m_immediate.storage = new EngineCommand[kImmediateCapacity];
    m_immediate.capacity = kImmediateCapacity;
    m_parents.storage = new ParentCommand[kParentCapacity];
    m_parents.capacity = kParentCapacity;
    m_deferred.storage = new EngineCommand[kDeferredCapacity];
    m_deferred.capacity = kDeferredCapacity;
}

EngineCommandQueue::~EngineCommandQueue() {
    delete[] m_immediate.storage;
    delete[] m_parents.storage;
    delete[] m_deferred.storage;
}

bool EngineCommandQueue::PostImmediate(const EngineCommand& command) {
    {
        Kestle::ScopedLock lock(&m_immediateLock);
        if (!m_immediate.Push(command)) {
            m_refused.fetch_add(1, std::memory_order_relaxed);
            m_refusedTotal.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    }
    m_immediatePosted.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool EngineCommandQueue::PostAddEntity(World* world, Entity* entity, uint16_t subArea) {
    if (world == nullptr || entity == nullptr)
        return false;
    entity->GetPendingAdds().fetch_add(1, std::memory_order_acq_rel);
    EngineCommand command;
    command.kind = EngineCommand::kAddEntity;
    command.target = Handle(world);
    command.object = Handle(entity);
    command.value = subArea;
    if (PostImmediate(command))
        return true;
    // Refused: the count must keep matching the queued commands.
    entity->GetPendingAdds().fetch_sub(1, std::memory_order_acq_rel);
    return false;
}

bool EngineCommandQueue::PostRemoveEntity(World* world, Entity* entity) {
    if (world == nullptr || entity == nullptr)
        return false;
    entity->GetPendingAdds().fetch_sub(1, std::memory_order_acq_rel);
    EngineCommand command;
    command.kind = EngineCommand::kRemoveEntity;
    command.target = Handle(world);
    command.object = Handle(entity);
    if (PostImmediate(command))
        return true;
    entity->GetPendingAdds().fetch_add(1, std::memory_order_acq_rel);
    return false;
}

void EngineCommandQueue::PostUnloadWorld(World* world) {
    EngineCommand command;
    command.kind = EngineCommand::kUnloadWorld;
    command.target = Handle(world);
    Kestle::ScopedLock lock(&m_deferredLock);
    m_deferredList.PushBack(command);
}

bool EngineCommandQueue::PostCall(const System::Delegate& call, bool defer) {
    EngineCommand command;
    command.kind = EngineCommand::kCall;
    command.call = call;
    if (!defer)
        return PostImmediate(command);
    Kestle::ScopedLock lock(&m_deferredLock);
    const uint32_t size = m_deferredList.GetSize();
    return m_deferredList.PushBack(command) != size;
}

bool EngineCommandQueue::PostCallWithArgument(const ArgumentCall& call, uint32_t argument, bool defer) {
    EngineCommand command;
    command.kind = EngineCommand::kCallWithArgument;
    command.callWithArgument = call;
    command.value = argument;
    if (!defer)
        return PostImmediate(command);
    Kestle::ScopedLock lock(&m_deferredLock);
    const uint32_t size = m_deferredList.GetSize();
    return m_deferredList.PushBack(command) != size;
}

void EngineCommandQueue::PostAddDataBlock(World* world, GridCellDataBlock* block, RefCountedObject* payload,
                                          uint16_t value) {
    EngineCommand command;
    command.kind = EngineCommand::kAddDataBlock;
    command.target = Handle(world);
    command.object = Handle(block);
    command.value = value;
    if (payload) {
        payload->AddReference();
        command.payload = payload;
    }
    Kestle::ScopedLock lock(&m_deferredLock);
    m_deferredList.PushBack(command);
}

void EngineCommandQueue::PostRemoveDataBlock(World* world, GridCellDataBlock* block, uint16_t value) {
    EngineCommand command;
    command.kind = EngineCommand::kRemoveDataBlock;
    command.target = Handle(world);
    command.object = Handle(block);
    command.value = value;
    Kestle::ScopedLock lock(&m_deferredLock);
    m_deferredList.PushBack(command);
}

bool EngineCommandQueue::PushParent(const ParentCommand& command) {
    {
        Kestle::ScopedLock lock(&m_parentLock);
        if (!m_parents.Push(command)) {
            m_refused.fetch_add(1, std::memory_order_relaxed);
            m_refusedTotal.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    }
    m_parentPosted.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool EngineCommandQueue::PostSetParent(Entity* entity, HierarchyConstraint link, int32_t value) {
    ParentCommand command;
    command.entity = Handle(entity);
    command.link = link;
    command.value = value;
    return PushParent(command);
}

bool EngineCommandQueue::PostSetParentWithLocalMatrix(Entity* entity, HierarchyConstraint link,
                                                      const zefMatrix44& localMatrix, int32_t value) {
    ParentCommand command;
    command.entity = Handle(entity);
    command.link = link;
    command.localMatrix = localMatrix;
    command.hasMatrix = 1;
    command.value = value;
    return PushParent(command);
}

bool EngineCommandQueue::AddHandler(EngineCommandHandler* handler) {
    if (handler == nullptr || m_handlers.Contains(handler))
        return false;
    const uint32_t size = m_handlers.GetSize();
    return m_handlers.PushBack(handler) != size;
}

bool EngineCommandQueue::RemoveHandler(EngineCommandHandler* handler) {
    for (uint32_t i = 0; i < m_handlers.GetSize(); ++i)
        if (m_handlers[i] == handler) {
            m_handlers.RemoveAt(i);
            return true;
        }
    return false;
}

uint32_t EngineCommandQueue::DeferredBudget() const {
    const uint32_t count = m_deferred.count;
    if (EngineContext::Exists() && EngineContext::Get()->IsChangingWorld())
        return count;
    if (4 * count > 3 * m_deferred.capacity)
        return count - m_deferred.capacity / 2;
    return 1;
}

void EngineCommandQueue::Flush() {
    const int32_t posted = m_immediatePosted.exchange(0, std::memory_order_acq_rel);
    m_immediateRunnable.fetch_add(posted, std::memory_order_acq_rel);
    if (const uint32_t refused = m_refused.exchange(0, std::memory_order_relaxed))
        System::TaskTrace("EngineCommandQueue: %u commands refused at a full ring since the last flush\n", refused);
    for (EngineCommandHandler* handler : m_handlers)
        handler->OnFlush();

    Kestle::ScopedLock lock(&m_deferredLock);
    uint32_t moved = 0;
    while (moved < m_deferredList.GetSize() && m_deferred.Push(m_deferredList[moved]))
        ++moved;
    for (uint32_t i = moved; i-- > 0;)
        m_deferredList.RemoveAt(i);

    // A block added and removed within the backlog must not reach the graphic side.
    const uint32_t budget = DeferredBudget();
    Graphic::CommandManager* graphic = Graphic::GetCommandManager();
    for (uint32_t i = 0; i < budget && i < m_deferred.count; ++i) {
        const EngineCommand& command = m_deferred.storage[(m_deferred.read + i) % m_deferred.capacity];
        if (command.kind == EngineCommand::kRemoveDataBlock)
            graphic->CancelDataBlockAdd(command.object.GetRaw());
    }
}

void EngineCommandQueue::Execute() {
    m_executing.store(1, std::memory_order_release);

    m_parentRunnable.fetch_add(m_parentPosted.exchange(0, std::memory_order_acq_rel), std::memory_order_acq_rel);
    for (int32_t steps = m_parentRunnable.exchange(0, std::memory_order_acq_rel); steps > 0; --steps) {
        ParentCommand command;
        {
            Kestle::ScopedLock lock(&m_parentLock);
            if (!m_parents.Pop(&command))
                continue;
        }
        if (Entity* entity = ResolveAs<Entity>(command.entity))
            entity->SetParentLink(command.link, command.hasMatrix ? &command.localMatrix : nullptr, command.value);
    }

    for (int32_t steps = m_immediateRunnable.exchange(0, std::memory_order_acq_rel); steps > 0; --steps) {
        EngineCommand command;
        {
            Kestle::ScopedLock lock(&m_immediateLock);
            if (!m_immediate.Pop(&command))
                continue;
        }
        ExecuteCommand(command);
    }

    uint32_t budget;
    {
        Kestle::ScopedLock lock(&m_deferredLock);
        budget = DeferredBudget();
    }
    for (;;) {
        EngineCommand command;
        {
            Kestle::ScopedLock lock(&m_deferredLock);
            if (!m_deferred.Pop(&command))
                break;
        }
        ExecuteCommand(command);
        if (budget > 0)
            --budget;
        if (budget == 0 && !EngineLoop::IsFlushingSynchronously())
            break;
    }

    if (EngineContext::Exists())
        for (World* const* w = EngineContext::Get()->WorldsBegin(); w != EngineContext::Get()->WorldsEnd(); ++w)
            if (PhysicWorld* physics = (*w)->GetPhysicWorld())
                physics->CommitBatchedEdits();

    for (EngineCommandHandler* handler : m_handlers)
        handler->OnExecuted();
    m_executing.store(0, std::memory_order_release);
}

void EngineCommandQueue::ExecuteCommand(const EngineCommand& command) {
    Kestle::ScopedLock lock(&Graphic::GetCommandManager()->GetCommandLock());
    switch (command.kind) {
    case EngineCommand::kAddEntity: {
        World* world = ResolveAs<World>(command.target);
        Entity* entity = ResolveAs<Entity>(command.object);
        if (world == nullptr || entity == nullptr)
            return;
        entity->SetSubArea(uint16_t(command.value));
        if (world->GetState() == World::kStarted &&
            (entity->GetPendingAddCount() != 0 || entity->GetGuardWord() != 0))
            entity->AddToWorld(world, false, false);
        return;
    }
    case EngineCommand::kRemoveEntity: {
        World* world = ResolveAs<World>(command.target);
        Entity* entity = ResolveAs<Entity>(command.object);
        if (world == nullptr || entity == nullptr)
            return;
        if (!(entity->GetPendingAddCount() > 0 && entity->GetGuardWord() == 0))
            entity->RemoveFromWorld(world, false, false);
        return;
    }
    case EngineCommand::kUnloadWorld:
        if (World* world = ResolveAs<World>(command.target))
            world->Stop();
        return;
    case EngineCommand::kCall:
        command.call();
        return;
    case EngineCommand::kCallWithArgument:
        command.callWithArgument(command.value);
        return;
    case EngineCommand::kAddDataBlock: {
        World* world = ResolveAs<World>(command.target);
        GridCellDataBlock* block = ResolveAs<GridCellDataBlock>(command.object);
        if (world == nullptr || block == nullptr || world->GetState() != World::kStarted)
            return;
        Graphic::GetCommandManager()->AddDataBlock(world, block, command.payload);
        block->AddToWorld(world, command.payload, uint16_t(command.value));
        return;
    }
    case EngineCommand::kRemoveDataBlock: {
        World* world = ResolveAs<World>(command.target);
        GridCellDataBlock* block = ResolveAs<GridCellDataBlock>(command.object);
        if (world == nullptr || block == nullptr || world->GetState() != World::kStarted)
            return;
        Graphic::GetCommandManager()->RemoveDataBlock(world, block);
        block->RemoveFromWorld(world, uint16_t(command.value));
        return;
    }
    default:
        return;
    }
}

uint32_t EngineCommandQueue::GetImmediateCount() {
    Kestle::ScopedLock lock(&m_immediateLock);
    return m_immediate.count;
}

uint32_t EngineCommandQueue::GetParentCount() {
    Kestle::ScopedLock lock(&m_parentLock);
    return m_parents.count;
}

uint32_t EngineCommandQueue::GetDeferredRingCount() {
    Kestle::ScopedLock lock(&m_deferredLock);
    return m_deferred.count;
}

uint32_t EngineCommandQueue::GetDeferredListCount() {
    Kestle::ScopedLock lock(&m_deferredLock);
    return m_deferredList.GetSize();
}

EngineCommandQueue* CreateEngineCommandQueue() {
    if (g_engineCommandQueue == nullptr)
        g_engineCommandQueue = new EngineCommandQueue;
    return g_engineCommandQueue;
}

void DestroyEngineCommandQueue() {
    delete g_engineCommandQueue;
    g_engineCommandQueue = nullptr;
}

EngineCommandQueue* GetEngineCommandQueue() { return g_engineCommandQueue; }

} // namespace Engine
