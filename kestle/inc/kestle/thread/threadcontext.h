#pragma once
// The per-thread framework context: every thread that uses the framework has a record
// with its id and 32 pointer-sized slots, found through one thread-local key and kept
// in a registry by thread id. Slots are handed out process-wide.

#include "kestle/thread/criticalsection.h"

#include <cstdint>

namespace Kestle {

struct ThreadContext {
    static constexpr uint32_t kSlotCount = 32;

    // Links of the registry's map.
    ThreadContext* next = nullptr;
    ThreadContext* previous = nullptr;
    uint32_t threadId = 0;
    uintptr_t slots[kSlotCount] = {};

    // Sets the id and clears every slot.
    void Initialize(uint32_t id);
};

// Registry events.
enum ThreadContextEvent : uint32_t {
    kThreadAttached = 0,
    kThreadDetached = 1,
};

// An object told of registry events; its result is or-ed with the others'.
class ThreadContextListener {
public:
    virtual ~ThreadContextListener() = default;
    virtual bool OnThreadContextEvent(uint32_t event, ThreadContext* context) = 0;
};
using ThreadContextCallback = bool (*)(void* user, uint32_t event, ThreadContext* context);

class ThreadContextRegistry {
public:
    static constexpr uint32_t kPreallocatedRecords = 16;
    static constexpr uint32_t kMaxListeners = 32;
    static constexpr uint32_t kListenerLists = 2;

    // Listener lists cleared, lock, slot bitmap, pool and map; not yet usable.
    ThreadContextRegistry();
    ~ThreadContextRegistry();
    ThreadContextRegistry(const ThreadContextRegistry&) = delete;
    ThreadContextRegistry& operator=(const ThreadContextRegistry&) = delete;

    // Allocates the thread-local key, hands the preallocated records to the pool and
    // opens the two listener lists. False when the platform has no key left.
    bool Initialize();

    // The calling thread's record; a thread seen for the first time gets one from
    // the pool (null when even reclaiming dead threads frees none).
    ThreadContext* GetCurrentContext();
    // Makes a thread object's embedded record the calling thread's record; the slots
    // of a record the thread had before are copied over.
    void Register(ThreadContext* context);
    void Unregister(uint32_t threadId);
    // Drops the records of threads that no longer run.
    void ReclaimDeadThreads();

    // Lowest free slot, set to 0 in every registered record; -1 when all are taken.
    int32_t AllocateSlot();
    void FreeSlot(int32_t index);
    uintptr_t GetSlot(int32_t index);
    void SetSlot(int32_t index, uintptr_t value);
    bool GetThreadSlot(uint32_t threadId, int32_t index, uintptr_t* value);

    // The id of the thread at a position in map order; false past the end.
    bool GetThreadId(uint32_t position, uint32_t* threadId);
    // Calls back with every registered thread id; returns how many there were.
    uint32_t ForEachThread(void (*callback)(void* user, uint32_t threadId), void* user);

    // False when the event is unknown or its list is full.
    bool AddListener(uint32_t event, ThreadContextCallback callback, void* user);
    bool AddListener(uint32_t event, ThreadContextListener* listener);
    bool RemoveListener(uint32_t event, void* userOrListener);
    // Calls every entry of the event's list; their results or-ed together.
    bool CallListeners(uint32_t event, ThreadContext* context);

    uint32_t GetRegisteredCount();
    uint32_t GetFreeRecordCount();

private:
    struct ListenerEntry {
        ThreadContextCallback callback;
        void* user;
        ThreadContextListener* listener;
    };
    struct ListenerList {
        ListenerEntry entries[kMaxListeners];
        uint32_t count;
    };

    ThreadContext* Find(uint32_t threadId) const;
    void Insert(ThreadContext* context);
    void Erase(ThreadContext* context);
    ThreadContext* TakeFromPool();
    void ReturnToPool(ThreadContext* context);
    bool IsPreallocated(const ThreadContext* context) const;
    void ReclaimDeadThreadsLocked();

    ListenerList m_listeners[kListenerLists];
    uint32_t m_listsInUse = 0;
    ThreadContext m_records[kPreallocatedRecords];
    CriticalSection* m_lock;
    CriticalSection m_lockStorage;
    uint32_t m_slotBitmap = 0;
    ThreadContext* m_pool = nullptr; // free records linked through next
    ThreadContext* m_map = nullptr;  // registered records, newest first
    uint32_t m_tlsIndex;
};

// The registry in use; null before the framework's start-up and after its shutdown.
ThreadContextRegistry* GetThreadContextRegistry();
void SetThreadContextRegistry(ThreadContextRegistry* registry);

// The platform's thread-local values.
uint32_t TlsAlloc();
void TlsFree(uint32_t index);
uintptr_t TlsGet(uint32_t index);
void TlsSet(uint32_t index, uintptr_t value);

void Sleep(uint32_t milliseconds);
// True while a thread of this process with that id runs. Ids are reused, so the
// answer about a long-gone thread may be true.
bool IsThreadAlive(uint32_t threadId);
uint32_t GetCurrentThreadId();

} // namespace Kestle
