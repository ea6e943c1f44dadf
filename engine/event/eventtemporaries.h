#pragma once
// Events that live until the end of the dispatch after the one during which
// they were made. Two sets: the current one, and the one retired at the last
// dispatch, freed at the next. Pooled events lie in a bump pool per set.

#include "engine/event/event.h"
#include "kestle/containers/bigarray.h"
#include "kestle/thread/criticalsection.h"
#include "kestle/thread/scopedlock.h"

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

// A bump allocator over a first block and chained blocks; each chained block
// starts with a header that saves the position it replaced.
class EventPool {
public:
    static constexpr size_t kFirstBlockSize = 32768;
    static constexpr size_t kLaterBlockSize = 4096;

    EventPool();
    ~EventPool();
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    void* Allocate(size_t size, size_t alignment);
    // Frees the chained blocks, newest first, and rewinds to the first block;
    // the released bytes are poisoned.
    void Reset();
    size_t GetChainedBlockCount() const { return m_chainedCount; }

private:
    struct Header {
        char* current;
        Header* previous;
        char* blockStart;
        char* firstAllocation;
        char* blockEnd;
    };
    void AddBlock(size_t size, size_t alignment);

    char* m_first = nullptr;
    char* m_current = nullptr;
    Header* m_chained = nullptr;
    char* m_blockStart = nullptr;
    char* m_firstAllocation = nullptr;
    char* m_blockEnd = nullptr;
    size_t m_chainedCount = 0;
};

class EventTemporaries {
public:
    static void Create();
    static void Destroy();

    // Makes a pooled temporary of the class.
    template <typename T, typename... Args>
    static T* Create(Args&&... args) {
        EventTemporaries* self = s_instance;
        if (!self)
            return nullptr;
        Kestle::ScopedLock hold(&self->m_lock);
        void* memory = self->m_sets[self->m_currentSet].pool.Allocate(sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
        if (!memory)
            return nullptr;
        T* event = new (memory) T(std::forward<Args>(args)...);
        self->AddPooled(event);
        return event;
    }
    // A heap copy of the event, kept as a temporary.
    static Event* DuplicateEvent(const Event* event);
    // Frees the set retired at the last release and retires the current one.
    static void Release();
    // Frees both sets.
    static void ReleaseAll();

    static uint32_t GetGeneration();
    // False for a temporary whose set has been freed or will be before it can be delivered.
    static bool IsPostable(const Event* event);
    // Called at the end of the dispatch, before Release: true when the event
    // lies in the set the coming Release frees.
    static bool IsExpiring(const Event* event);

private:
    struct Set {
        BigArray<Event*> heap;
        BigArray<Event*> pooled;
        EventPool pool;
        uint32_t generation = 0;
    };
    void AddPooled(Event* event);
    void Free(Set* set);

    static EventTemporaries* s_instance;
    Kestle::CriticalSection m_lock{int32_t(Kestle::CriticalSection::kDefaultSpinCount)};
    Set m_sets[2];
    uint32_t m_currentSet = 0;
    std::atomic<uint32_t> m_generation{1};
};
