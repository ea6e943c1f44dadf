#include "engine/object/handlemanager.h"

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"
#include "engine/object/objectfault.h"
#include "engine/object/objectmanager.h"
#include "kestle/memory/profiler.h"
#include "kestle/memory/memalloc.h"
#include "kestle/memory/memallochelper.h"
#include "kestle/containers/bigarray.h"
#include "kestle/thread/scopedlock.h"
#include "kestle/thread/systemthread.h"
#include "kestle/thread/threadlocal.h"
#include "system/loading/loading.h"

#include <new>

namespace HandleValue {

constinit HandleContainer g_nullContainer{};

void OnLastReference(HandleContainer* container) {
    if (HandleManager* manager = HandleManager::Get())
        manager->ReleaseContainer(container);
}

void OnLastBinding(HandleContainer* container) {
    if (HandleManager* manager = HandleManager::Get())
        manager->ReleaseContainerBinding(container);
}

void OnBindingOverflow(HandleContainer*) { KV_OBJECT_FAULT("object-binding count would overflow its 24 bits"); }

} // namespace HandleValue

HandleManager* HandleManager::s_instance = nullptr;

namespace {

// The loading thread's side of the manager. Without a loading thread (tools,
// tests, early start-up) there is no queue to lock and nothing to hand over.
void LockLoadingQueue() {
    if (LoadingControl::GetThread())
        LoadingControl::Lock();
}
void UnlockLoadingQueue() {
    if (LoadingControl::GetThread())
        LoadingControl::Unlock();
}
// False when the loading thread could not take the object: the caller destroys it.
bool HandOverForDeletion(ManagedObject* object) {
    if (!LoadingControl::GetThread())
        return false;
    LoadingControl::DeferDelete<Object>(object);
    return true;
}
void WakeLoading() {
    if (LoadingControl::GetThread())
        LoadingControl::ReleaseDeferredDeletes();
}
void WaitLoadingIdle() {
    if (LoadingControl::GetThread()) {
        LoadingControl::WaitUntilIdle();
        LoadingControl::WaitForDeletes();
    }
}

void PublishHook() {
    if (HandleManager* manager = HandleManager::Get()) {
        HandleManagerLock hold;
        manager->PublishCommittedBindings();
    }
}

bool IsLoadingRole() { return Engine::ThreadContext::GetRole() == System::Thread::kRoleLoading; }

void DestroyNow(ManagedObject* object) {
    object->~ManagedObject();
    System::Memory::FreeObjectStorageAuto(object);
}

} // namespace

HandleManager::HandleManager() {
    // Containers and their id table live on the object heap (the default heap
    // while the engine heaps are not built).
    m_idTable.SetHeap(System::Memory::ObjectHeap);
    m_blocks.SetKeepOrder(true);
    PresetNullContainer();
}

HandleManager::~HandleManager() { Shutdown(); }

HandleManager* HandleManager::Create() {
    if (!s_instance) {
        s_instance = System::Memory::NewObject<HandleManager>(nullptr);
        LoadingControl::SetPublishPendingHook(&PublishHook);
    }
    return s_instance;
}

void HandleManager::Destroy() {
    if (!s_instance)
        return;
    LoadingControl::SetPublishPendingHook(nullptr);
    HandleManager* instance = s_instance;
    instance->Shutdown();
    s_instance = nullptr;
    System::Memory::DeleteObject(instance);
}

void HandleManager::PresetNullContainer() {
    HandleContainer& null = HandleValue::g_nullContainer;
    null.objectID = 0;
    null.object.store(nullptr, std::memory_order_release);
    null.referenceCount.store(int32_t(HandleContainer::kNullPreset), std::memory_order_release);
    uint32_t state = null.state.load(std::memory_order_relaxed);
    while (!null.state.compare_exchange_weak(state, (state & 0xFF800000u) | HandleContainer::kNullPreset,
                                             std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    null.SetBits(HandleContainer::kPublished);
}

void HandleManager::Reset() {
    System::Profiler::Scope scope("HandleManager");
    Kestle::ScopedLock hold(&m_lock);
    m_releases.SetCapacity(kReleaseGrowth, false);
    System::ThreadLocal::Reserve(kCleanupSlot, nullptr);
    PresetNullContainer();
}

void HandleManager::Shutdown() {
    Kestle::ScopedLock hold(&m_lock);
    m_idTable.FreeAll();
    for (Block* block : m_blocks)
        System::Memory::FreeBlock(block);
    m_blocks.Clear();
    m_pending.Release();
    m_releases.Release();
    m_committed = 0;
    m_pushed.store(0, std::memory_order_release);
}

uint32_t HandleManager::IndexOf(const HandleContainer* container, Block** block) const {
    for (uint32_t b = 0; b < m_blocks.GetSize(); ++b) {
        Block* candidate = m_blocks[b];
        if (container >= candidate->containers && container < candidate->containers + kBlockSize) {
            if (block)
                *block = candidate;
            return b * kBlockSize + uint32_t(container - candidate->containers);
        }
    }
    return ~0u;
}

HandleContainer* HandleManager::GetContainerAt(uint32_t index) const {
    const uint32_t b = index / kBlockSize;
    return b < m_blocks.GetSize() ? &m_blocks[b]->containers[index % kBlockSize] : nullptr;
}

HandleContainer* HandleManager::GetContainerOf(const ManagedObject* object) const {
    const int32_t index = object->GetContainerIndex();
    return index < 0 ? nullptr : GetContainerAt(uint32_t(index));
}

HandleContainer* HandleManager::AcquireContainer(ObjectID id, ManagedObject* object) {
    if (id == 0 && !object) {
        HandleContainer* null = HandleValue::NullContainer();
        HandleValue::AddReference(null);
        return null;
    }
    HandleContainer* container;
    {
        Kestle::ScopedLock hold(&m_lock);
        container = GetOrCreateContainer(id, object);
        if (container)
            HandleValue::AddReference(container);
    }
    return container ? container : AcquireContainer(0, nullptr);
}

HandleContainer* HandleManager::AcquireContainerBinding(ObjectID id, ManagedObject* object) {
    if (id == 0 && !object)
        return HandleValue::AddBinding(HandleValue::NullContainer());
    HandleContainer* container;
    {
        Kestle::ScopedLock hold(&m_lock);
        container = GetOrCreateContainer(id, object);
        if (container)
            container = HandleValue::AddBinding(container);
    }
    return container ? container : HandleValue::AddBinding(HandleValue::NullContainer());
}

HandleContainer* HandleManager::FindContainer(ObjectID& id, ManagedObject*& object) {
    ObjectManager* objects = ObjectManager::Get();
    if (!object && objects)
        object = objects->FindObject(id);
    if (object && object->HasHandleContainer())
        return GetContainerOf(object);
    if (id == 0) {
        id = (object && objects) ? objects->FindObjectID(object, false, true) : 0;
        if (id == 0)
            return nullptr;
    }
    return reinterpret_cast<HandleContainer*>(m_idTable.Get(id));
}

HandleContainer* HandleManager::TakeFreeContainer(ObjectID id) {
    Block* block = nullptr;
    uint32_t blockIndex = 0;
    for (; blockIndex < m_blocks.GetSize(); ++blockIndex) {
        if (m_blocks[blockIndex]->freeHead != -1) {
            block = m_blocks[blockIndex];
            break;
        }
    }
    if (!block) {
        block = static_cast<Block*>(System::Memory::AllocateBlock(sizeof(Block), System::Memory::ObjectHeap));
        if (!block)
            return nullptr;
        for (uint32_t i = 0; i < kBlockSize; ++i) {
            HandleContainer* c = new (&block->containers[i]) HandleContainer();
            c->referenceCount.store(i + 1 < kBlockSize ? int32_t(i + 1) : -1, std::memory_order_relaxed);
            c->state.store(HandleContainer::kFree, std::memory_order_relaxed);
        }
        block->freeHead = 0;
        if (m_blocks.PushBack(block) == blockIndex) {
            System::Memory::FreeBlock(block);
            return nullptr;
        }
    }
    HandleContainer* container = &block->containers[block->freeHead];
    block->freeHead = container->referenceCount.load(std::memory_order_relaxed);
    container->object.store(nullptr, std::memory_order_release);
    container->referenceCount.store(0, std::memory_order_release);
    container->objectID = id;
    container->state.store(0, std::memory_order_release);
    return container;
}

HandleContainer* HandleManager::GetOrCreateContainer(ObjectID id, ManagedObject* object) {
    System::Profiler::Scope scope("::Engine::HandleManager::HandleContainer");
    ObjectID foundID = id;
    ManagedObject* foundObject = object;
    if (HandleContainer* container = FindContainer(foundID, foundObject)) {
        if (foundObject && foundObject != container->ReadRaw() && (foundObject == object || IsLoadingRole()))
            BindObject(container, foundObject);
        return container;
    }
    if (foundID == 0)
        foundID = ObjectManager::Get() ? ObjectManager::Get()->NewID() : 0;
    HandleContainer* container = TakeFreeContainer(foundID);
    if (!container)
        return nullptr;
    BindObject(container, foundObject);
    if (foundID != 0 && !ObjectManager::IsGenerated(foundID))
        m_idTable.Set(foundID, reinterpret_cast<uintptr_t>(container));
    return container;
}

void HandleManager::BindObject(HandleContainer* container, ManagedObject* object) {
    ManagedObject* current = container->ReadRaw();
    if (object == current)
        return;
    if (!object) {
        if (current)
            current->ClearContainerIndex();
        container->object.store(nullptr, std::memory_order_release);
        container->ClearBits(HandleContainer::kPublished);
        return;
    }
    const uint32_t index = IndexOf(container, nullptr);
    if (!object->SetContainerIndex(index))
        return;
    if (ObjectManager* objects = ObjectManager::Get())
        objects->OnContainerBound(container->objectID, object);
    if (IsLoadingRole() && GetMode() == kModeDeferred) {
        if (!current) {
            container->ClearBits(HandleContainer::kPublished);
            container->object.store(object, std::memory_order_release);
        }
        QueuePendingPublication(container->objectID, object, container);
        return;
    }
    if (!current) {
        container->object.store(object, std::memory_order_release);
        container->SetBits(HandleContainer::kPublished);
    }
}

void HandleManager::BindObjectLocked(HandleContainer* container, ManagedObject* object) {
    Kestle::ScopedLock hold(&m_lock);
    BindObject(container, object);
}

void HandleManager::BindObjectByID(ObjectID id, ManagedObject* object) {
    if (id == 0)
        return;
    Kestle::ScopedLock hold(&m_lock);
    ManagedObject* found = object;
    if (HandleContainer* container = FindContainer(id, found))
        BindObject(container, object);
}

void HandleManager::UnbindObject(ManagedObject* object) {
    if (HandleContainer* container = GetContainerOf(object)) {
        if (container->ReadRaw() == object) {
            container->object.store(nullptr, std::memory_order_release);
            container->ClearBits(HandleContainer::kPublished);
        }
    }
    object->ClearContainerIndex();
}

void HandleManager::UnbindObjectLocked(ManagedObject* object) {
    Kestle::ScopedLock hold(&m_lock);
    UnbindObject(object);
}

ManagedObject* HandleManager::FindObjectByID(ObjectID id) {
    Kestle::ScopedLock hold(&m_lock);
    auto* container = reinterpret_cast<HandleContainer*>(m_idTable.Get(id));
    return container ? container->ReadRaw() : nullptr;
}

void HandleManager::QueuePendingPublication(ObjectID id, ManagedObject* object, HandleContainer* container) {
    if (m_pending.IsFull() && !m_pending.SetCapacity(m_pending.Capacity() + kPendingGrowth, true))
        return;
    m_pending.Push(PendingEntry{id, object, container});
    m_pushed.fetch_add(1, std::memory_order_acq_rel);
}

void HandleManager::CommitPendingBindings() {
    const int32_t pushed = m_pushed.exchange(0, std::memory_order_acq_rel);
    Kestle::ScopedLock hold(&m_lock);
    m_committed += pushed;
}

void HandleManager::PublishCommittedBindings() {
    Kestle::ScopedLock hold(&m_lock);
    int32_t n = m_committed;
    m_committed = 0;
    PendingEntry entry;
    while (n-- > 0 && m_pending.Pop(entry)) {
        // A container freed and reused meanwhile is left alone.
        if (entry.container->objectID == entry.id && !(entry.container->state.load() & HandleContainer::kFree))
            entry.container->SetBits(HandleContainer::kPublished);
    }
}

void HandleManager::ReleaseContainer(HandleContainer* container) {
    Kestle::ScopedLock hold(&m_lock);
    FreeContainerIfUnused(container);
}

void HandleManager::FreeContainerIfUnused(HandleContainer* container) {
    if (container == HandleValue::NullContainer())
        return;
    const uint32_t state = container->state.load(std::memory_order_acquire);
    if ((state & (HandleContainer::kQueued | HandleContainer::kFree)) ||
        container->referenceCount.load(std::memory_order_acquire) != 0 || (state & HandleContainer::kBindingMask))
        return;
    if (ManagedObject* object = container->ReadRaw()) {
        object->ClearContainerIndex();
        if (object->IsRegistered())
            if (ObjectManager* objects = ObjectManager::Get())
                objects->OnContainerFreed(container->objectID, object);
        container->object.store(nullptr, std::memory_order_release);
        container->ClearBits(HandleContainer::kPublished);
    }
    container->SetBits(HandleContainer::kFree);
    const ObjectID id = container->objectID;
    if (id != 0 && !ObjectManager::IsGenerated(id))
        m_idTable.Remove(id);
    Block* block = nullptr;
    const uint32_t index = IndexOf(container, &block);
    if (!block)
        return;
    container->referenceCount.store(block->freeHead, std::memory_order_release);
    block->freeHead = int32_t(index % kBlockSize);
}

void HandleManager::ReleaseContainerBinding(HandleContainer* container) {
    bool flush = false;
    {
        Kestle::ScopedLock hold(&m_lock);
        if (container == HandleValue::NullContainer() || container->GetBindingCount() != 0)
            return;
        const uint32_t state = container->state.load(std::memory_order_acquire);
        if (!container->ReadRaw() || (state & HandleContainer::kReleaseAtOnce) ||
            m_releaseAtOnce.load(std::memory_order_acquire)) {
            FreeContainerIfUnused(container);
            return;
        }
        if (state & HandleContainer::kQueued)
            return;
        container->SetBits(HandleContainer::kQueued);
        if (m_releases.IsFull())
            m_releases.SetCapacity(m_releases.Capacity() + kReleaseGrowth, true);
        if (!m_releases.Push(container)) {
            // No room to defer: the container stays queued in no ring, so take
            // it back and leave the object alive rather than lose track of it.
            container->ClearBits(HandleContainer::kQueued);
            return;
        }
        flush = GetMode() == kModeImmediate;
    }
    // The manager lock is left before the flush takes the flush lock.
    if (flush)
        FlushAll();
}

void HandleManager::FlushAll() {
    Kestle::ScopedLock flushHold(&m_flushLock);
    LockLoadingQueue();
    {
        Kestle::ScopedLock hold(&m_lock);
        PublishCommittedBindings();
        FlushDeferredReleases();
    }
    UnlockLoadingQueue();
}

void HandleManager::FlushDeferredReleases() {
    LockLoadingQueue();
    m_lock.Enter();
    if (m_flushing.load(std::memory_order_acquire)) {
        m_lock.Leave();
        UnlockLoadingQueue();
        return;
    }
    m_flushing.store(1, std::memory_order_release);
    Engine::ThreadContext::Get().flushing = true;
    PresetNullContainer();

    const bool deferred = GetMode() == kModeDeferred;
    ManagedObject* stackList[20];
    BigArray<ManagedObject*> local;
    local.SetStorage(stackList, 0, 20, false, false);
    bool handedOver = false;
    HandleContainer* container;
    while (m_releases.Pop(container)) {
        if (container->GetBindingCount() != 0) {
            container->ClearBits(HandleContainer::kQueued);
            continue;
        }
        ManagedObject* object = container->ReadRaw();
        if (object && object->IsBodyUnderLoad()) {
            // Ending it would pull the object out from under its loader: it stays
            // bound, with no bindings, as a freshly loaded object is.
            container->ClearBits(HandleContainer::kQueued);
            continue;
        }
        // An embedded object, or one a slot owns, is its holder's to end;
        // freeing the container below only lets go of it.
        if (object && !object->IsEmbedded() && !object->IsOwnedBySlot()) {
            object->Detach();
            if (deferred && HandOverForDeletion(object))
                handedOver = true;
            else {
                const uint32_t before = local.GetSize();
                if (local.PushBack(object) == before)
                    DestroyNow(object);  // the list could not grow
            }
        }
        container->ClearBits(HandleContainer::kQueued);
        FreeContainerIfUnused(container);
    }
    if (handedOver)
        WakeLoading();
    m_flushing.store(0, std::memory_order_release);
    Engine::ThreadContext::Get().flushing = false;
    UnlockLoadingQueue();
    for (ManagedObject* object : local)
        DestroyNow(object);
    local.FreeStorageIfOwned();
    m_lock.Leave();
}

int32_t HandleManager::SetMode(int32_t mode) {
    const int32_t previous = m_mode.exchange(mode, std::memory_order_acq_rel);
    if (previous == kModeDeferred && mode == kModeImmediate) {
        WaitLoadingIdle();
        FlushAll();
        WaitLoadingIdle();
    }
    return previous;
}

bool HandleManager::SetReleaseAtOnce(bool on) { return m_releaseAtOnce.exchange(on ? 1 : 0) != 0; }

void HandleManager::CountLiveObjectsByClass(uint32_t* counts, uint32_t classCount) {
    for (uint32_t i = 0; i < classCount; ++i)
        counts[i] = 0;
    Kestle::ScopedLock hold(&m_lock);
    for (Block* block : m_blocks) {
        for (HandleContainer& c : block->containers) {
            if (c.state.load(std::memory_order_relaxed) & HandleContainer::kFree)
                continue;
            if (ManagedObject* object = c.ReadRaw()) {
                const uint32_t index = object->GetClassDescriptor()->classIndex;
                if (index < classCount)
                    ++counts[index];
            }
        }
    }
}

// Handle value operations that need the manager.
Handle::Handle(ManagedObject* object)
    : m_container(HandleManager::Get() ? HandleManager::Get()->AcquireContainer(0, object)
                                       : (HandleValue::AddReference(HandleValue::NullContainer()),
                                          HandleValue::NullContainer())) {}

void Handle::Acquire(ObjectID id, ManagedObject* object) {
    HandleContainer* old = m_container;
    m_container = HandleManager::Get()->AcquireContainer(id, object);
    HandleValue::ReleaseReference(old);
}

Reference::Reference(ManagedObject* object)
    : m_container(HandleManager::Get() ? HandleManager::Get()->AcquireContainerBinding(0, object)
                                       : HandleValue::AddBinding(HandleValue::NullContainer())) {}

void Reference::Acquire(ObjectID id, ManagedObject* object) {
    HandleContainer* old = m_container;
    m_container = HandleManager::Get()->AcquireContainerBinding(id, object);
    HandleValue::ReleaseBinding(old);
}
