#pragma once
// Owner of every HandleContainer: allocates them in fixed blocks, finds the
// container of an object or an id, binds and unbinds objects, runs the deferred
// release of objects whose last Reference went, and keeps objects bound on the
// loading thread hidden from other threads until their load pass is committed
// and published.
//
// Lock order: the flush lock, then the loading thread's queue lock, then the
// manager lock (recursive; the object manager shares it).

#include "engine/object/handlecontainer.h"
#include "engine/object/judylarray.h"
#include "kestle/containers/ringqueue.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>
#include <cstdint>

class ManagedObject;

class HandleManager {
public:
    static constexpr uint32_t kBlockSize = 16384;
    // The object's state word holds index + 1 in 18 bits: indices 0-262,142.
    static constexpr uint32_t kMaxTiedIndex = 0x3FFFF - 1;
    static constexpr int32_t kPendingGrowth = 2048;
    static constexpr int32_t kReleaseGrowth = 16384;
    // Thread-local position of the handle visibility mask, reserved by Reset.
    static constexpr uint32_t kCleanupSlot = Engine::ThreadContext::kVisibilityMaskWord;
    static constexpr int32_t kModeDeferred = 0;
    static constexpr int32_t kModeImmediate = 1;

    struct PendingEntry {
        ObjectID id;
        ManagedObject* object;
        HandleContainer* container;
    };

    // The one manager; null before Create and after Destroy.
    static HandleManager* Get() { return s_instance; }
    static HandleManager* Create();
    static void Destroy();

    // Start-up: release ring emptied at capacity 16384, clean-up slot reserved,
    // null container preset.
    void Reset();
    // Frees the id table, every block and both rings.
    void Shutdown();

    HandleContainer* AcquireContainer(ObjectID id, ManagedObject* object);
    HandleContainer* AcquireContainerBinding(ObjectID id, ManagedObject* object);
    // Caller holds the lock.
    HandleContainer* GetOrCreateContainer(ObjectID id, ManagedObject* object);
    // Both arguments are in-out: a missing object is filled in by id, a missing id by object.
    HandleContainer* FindContainer(ObjectID& id, ManagedObject*& object);
    void ReleaseContainer(HandleContainer* container);
    void ReleaseContainerBinding(HandleContainer* container);
    // Caller holds the lock.
    void BindObject(HandleContainer* container, ManagedObject* object);
    void BindObjectLocked(HandleContainer* container, ManagedObject* object);
    void BindObjectByID(ObjectID id, ManagedObject* object);
    void UnbindObject(ManagedObject* object);
    void UnbindObjectLocked(ManagedObject* object);
    ManagedObject* FindObjectByID(ObjectID id);
    HandleContainer* GetContainerOf(const ManagedObject* object) const;
    HandleContainer* GetContainerAt(uint32_t index) const;

    void QueuePendingPublication(ObjectID id, ManagedObject* object, HandleContainer* container);
    void CommitPendingBindings();
    void PublishCommittedBindings();
    void FlushAll();
    int32_t SetMode(int32_t mode);
    int32_t GetMode() const { return m_mode.load(std::memory_order_acquire); }
    // The global release-at-once switch; returns the previous value.
    bool SetReleaseAtOnce(bool on);

    // Adds one per live object at its class index; counts must hold classCount entries.
    void CountLiveObjectsByClass(uint32_t* counts, uint32_t classCount);

    void Lock() { m_lock.Enter(); }
    void Unlock() { m_lock.Leave(); }
    bool IsFlushing() const { return m_flushing.load(std::memory_order_acquire) != 0; }
    int32_t GetPendingCount() const { return m_pending.Count(); }
    int32_t GetQueuedReleaseCount() const { return m_releases.Count(); }
    uint32_t GetBlockCount() const { return m_blocks.GetSize(); }

    HandleManager();
    ~HandleManager();
    HandleManager(const HandleManager&) = delete;
    HandleManager& operator=(const HandleManager&) = delete;

private:
    struct Block {
        HandleContainer containers[kBlockSize];
        int32_t freeHead;
    };

    void FreeContainerIfUnused(HandleContainer* container);
    void FlushDeferredReleases();
    void PresetNullContainer();
    HandleContainer* TakeFreeContainer(ObjectID id);
    uint32_t IndexOf(const HandleContainer* container, Block** block) const;

    static HandleManager* s_instance;

    Kestle::RingQueue<PendingEntry> m_pending;
    int32_t m_committed = 0;
    std::atomic<int32_t> m_pushed{0};
    std::atomic<int32_t> m_mode{kModeImmediate};
    std::atomic<int32_t> m_flushing{0};
    Kestle::CriticalSection m_flushLock;
    Kestle::RingQueue<HandleContainer*> m_releases;
    Kestle::CriticalSection m_lock;
    SmallArray<Block*> m_blocks;
    Engine::JudyLArray m_idTable;
    std::atomic<uint8_t> m_releaseAtOnce{0};
};

// Holds the handle manager's lock for a scope.
class HandleManagerLock {
public:
    HandleManagerLock() { HandleManager::Get()->Lock(); }
    ~HandleManagerLock() { HandleManager::Get()->Unlock(); }
    HandleManagerLock(const HandleManagerLock&) = delete;
    HandleManagerLock& operator=(const HandleManagerLock&) = delete;
};
