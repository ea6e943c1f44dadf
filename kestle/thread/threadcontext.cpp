#include "kestle/thread/threadcontext.h"

#include "kestle/thread/scopedlock.h"

#include "platform/thread/thread.h"
#include "platform/tls/tls.h"

#include <atomic>

namespace Kestle {

namespace {

std::atomic<ThreadContextRegistry*> g_registry{nullptr};

} // namespace

void ThreadContext::Initialize(uint32_t id) {
    threadId = id;
    for (uintptr_t& slot : slots)
        slot = 0;
}

ThreadContextRegistry::ThreadContextRegistry()
    : m_lock(&m_lockStorage), m_tlsIndex(Platform::kInvalidTlsKey) {
    for (ListenerList& list : m_listeners)
        list.count = 0;
}

ThreadContextRegistry::~ThreadContextRegistry() {
    if (m_tlsIndex != Platform::kInvalidTlsKey)
        Platform::FreeTlsKey(m_tlsIndex);
}

bool ThreadContextRegistry::Initialize() {
    ScopedLock lock(m_lock);
    if (m_tlsIndex == Platform::kInvalidTlsKey)
        m_tlsIndex = Platform::AllocateTlsKey();
    m_pool = nullptr;
    m_map = nullptr;
    for (ThreadContext& record : m_records) {
        record.Initialize(0);
        ReturnToPool(&record);
    }
    m_listsInUse = kListenerLists;
    return m_tlsIndex != Platform::kInvalidTlsKey;
}

ThreadContext* ThreadContextRegistry::Find(uint32_t threadId) const {
    for (ThreadContext* c = m_map; c != nullptr; c = c->next)
        if (c->threadId == threadId)
            return c;
    return nullptr;
}

void ThreadContextRegistry::Insert(ThreadContext* context) {
    context->previous = nullptr;
    context->next = m_map;
    if (m_map != nullptr)
        m_map->previous = context;
    m_map = context;
}

void ThreadContextRegistry::Erase(ThreadContext* context) {
    if (context->previous != nullptr)
        context->previous->next = context->next;
    else
        m_map = context->next;
    if (context->next != nullptr)
        context->next->previous = context->previous;
    context->next = nullptr;
    context->previous = nullptr;
}

bool ThreadContextRegistry::IsPreallocated(const ThreadContext* context) const {
    return context >= m_records && context < m_records + kPreallocatedRecords;
}

ThreadContext* ThreadContextRegistry::TakeFromPool() {
    ThreadContext* record = m_pool;
    if (record != nullptr) {
        m_pool = record->next;
        record->next = nullptr;
    }
    return record;
}

void ThreadContextRegistry::ReturnToPool(ThreadContext* context) {
    context->previous = nullptr;
    context->next = m_pool;
    m_pool = context;
}

ThreadContext* ThreadContextRegistry::GetCurrentContext() {
    if (m_tlsIndex == Platform::kInvalidTlsKey)
        return nullptr;
    if (auto* context = reinterpret_cast<ThreadContext*>(Platform::GetTlsValue(m_tlsIndex)))
        return context;

    ScopedLock lock(m_lock);
    uint32_t id = Platform::GetCurrentThreadId();
    ThreadContext* context = Find(id);
    if (context == nullptr) {
        context = TakeFromPool();
        if (context == nullptr) {
            ReclaimDeadThreadsLocked();
            context = TakeFromPool();
        }
        if (context == nullptr)
            return nullptr; // more than the preallocated threads without thread objects
        context->Initialize(id);
        Insert(context);
        CallListeners(kThreadAttached, context);
    }
    Platform::SetTlsValue(m_tlsIndex, reinterpret_cast<uintptr_t>(context));
    return context;
}

void ThreadContextRegistry::Register(ThreadContext* context) {
    if (context == nullptr)
        return;
    ScopedLock lock(m_lock);
    ThreadContext* old = Find(context->threadId);
    if (old == context) {
        Platform::SetTlsValue(m_tlsIndex, reinterpret_cast<uintptr_t>(context));
        return;
    }
    if (old != nullptr) {
        for (uint32_t i = 0; i < ThreadContext::kSlotCount; ++i)
            context->slots[i] = old->slots[i];
        Erase(old);
        if (IsPreallocated(old))
            ReturnToPool(old);
    }
    Insert(context);
    if (old == nullptr)
        CallListeners(kThreadAttached, context);
    Platform::SetTlsValue(m_tlsIndex, reinterpret_cast<uintptr_t>(context));
}

void ThreadContextRegistry::Unregister(uint32_t threadId) {
    ScopedLock lock(m_lock);
    ThreadContext* context = Find(threadId);
    if (context == nullptr)
        return;
    // Only the thread's own key is cleared: a record dropped from another thread
    // must not leave the caller without its own.
    if (threadId == Platform::GetCurrentThreadId())
        Platform::SetTlsValue(m_tlsIndex, 0);
    CallListeners(kThreadDetached, context);
    Erase(context);
    if (IsPreallocated(context))
        ReturnToPool(context);
}

void ThreadContextRegistry::ReclaimDeadThreadsLocked() {
    ThreadContext* c = m_map;
    while (c != nullptr) {
        ThreadContext* next = c->next;
        if (!Platform::IsThreadAlive(c->threadId)) {
            CallListeners(kThreadDetached, c);
            Erase(c);
            if (IsPreallocated(c))
                ReturnToPool(c);
        }
        c = next;
    }
}

void ThreadContextRegistry::ReclaimDeadThreads() {
    ScopedLock lock(m_lock);
    ReclaimDeadThreadsLocked();
}

int32_t ThreadContextRegistry::AllocateSlot() {
    ScopedLock lock(m_lock);
    for (int32_t i = 0; i < static_cast<int32_t>(ThreadContext::kSlotCount); ++i) {
        if ((m_slotBitmap & (1u << i)) == 0) {
            m_slotBitmap |= 1u << i;
            for (ThreadContext* c = m_map; c != nullptr; c = c->next)
                c->slots[i] = 0;
            return i;
        }
    }
    return -1;
}

void ThreadContextRegistry::FreeSlot(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(ThreadContext::kSlotCount))
        return;
    ScopedLock lock(m_lock);
    m_slotBitmap &= ~(1u << index);
}

uintptr_t ThreadContextRegistry::GetSlot(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(ThreadContext::kSlotCount))
        return 0;
    ThreadContext* context = GetCurrentContext();
    return context != nullptr ? context->slots[index] : 0;
}

void ThreadContextRegistry::SetSlot(int32_t index, uintptr_t value) {
    if (index < 0 || index >= static_cast<int32_t>(ThreadContext::kSlotCount))
        return;
    if (ThreadContext* context = GetCurrentContext())
        context->slots[index] = value;
}

bool ThreadContextRegistry::GetThreadSlot(uint32_t threadId, int32_t index, uintptr_t* value) {
    if (index < 0 || index >= static_cast<int32_t>(ThreadContext::kSlotCount) || value == nullptr)
        return false;
    ScopedLock lock(m_lock);
    ThreadContext* context = Find(threadId);
    if (context == nullptr)
        return false;
    *value = context->slots[index];
    return true;
}

bool ThreadContextRegistry::GetThreadId(uint32_t position, uint32_t* threadId) {
    ScopedLock lock(m_lock);
    uint32_t i = 0;
    for (ThreadContext* c = m_map; c != nullptr; c = c->next, ++i) {
        if (i == position) {
            if (threadId != nullptr)
                *threadId = c->threadId;
            return true;
        }
    }
    return false;
}

uint32_t ThreadContextRegistry::ForEachThread(void (*callback)(void* user, uint32_t threadId), void* user) {
    uint32_t count = 0;
    uint32_t id = 0;
    while (GetThreadId(count, &id)) {
        if (callback != nullptr)
            callback(user, id);
        ++count;
    }
    return count;
}

bool ThreadContextRegistry::AddListener(uint32_t event, ThreadContextCallback callback, void* user) {
    ScopedLock lock(m_lock);
    if (event >= m_listsInUse || callback == nullptr || m_listeners[event].count >= kMaxListeners)
        return false;
    m_listeners[event].entries[m_listeners[event].count++] = ListenerEntry{callback, user, nullptr};
    return true;
}

bool ThreadContextRegistry::AddListener(uint32_t event, ThreadContextListener* listener) {
    ScopedLock lock(m_lock);
    if (event >= m_listsInUse || listener == nullptr || m_listeners[event].count >= kMaxListeners)
        return false;
    m_listeners[event].entries[m_listeners[event].count++] = ListenerEntry{nullptr, nullptr, listener};
    return true;
}

bool ThreadContextRegistry::RemoveListener(uint32_t event, void* userOrListener) {
    ScopedLock lock(m_lock);
    if (event >= m_listsInUse)
        return false;
    ListenerList& list = m_listeners[event];
    for (uint32_t i = 0; i < list.count; ++i) {
        ListenerEntry& e = list.entries[i];
        if (e.user == userOrListener || static_cast<void*>(e.listener) == userOrListener) {
            for (uint32_t j = i + 1; j < list.count; ++j)
                list.entries[j - 1] = list.entries[j];
            --list.count;
            return true;
        }
    }
    return false;
}

bool ThreadContextRegistry::CallListeners(uint32_t event, ThreadContext* context) {
    ScopedLock lock(m_lock);
    if (event >= m_listsInUse)
        return false;
    bool result = false;
    const ListenerList& list = m_listeners[event];
    for (uint32_t i = 0; i < list.count; ++i) {
        const ListenerEntry& e = list.entries[i];
        if (e.listener != nullptr)
            result |= e.listener->OnThreadContextEvent(event, context);
        else
            result |= e.callback(e.user, event, context);
    }
    return result;
}

uint32_t ThreadContextRegistry::GetRegisteredCount() {
    ScopedLock lock(m_lock);
    uint32_t n = 0;
    for (ThreadContext* c = m_map; c != nullptr; c = c->next)
        ++n;
    return n;
}

uint32_t ThreadContextRegistry::GetFreeRecordCount() {
    ScopedLock lock(m_lock);
    uint32_t n = 0;
    for (ThreadContext* c = m_pool; c != nullptr; c = c->next)
        ++n;
    return n;
}

ThreadContextRegistry* GetThreadContextRegistry() { return g_registry.load(std::memory_order_acquire); }

void SetThreadContextRegistry(ThreadContextRegistry* registry) {
    g_registry.store(registry, std::memory_order_release);
}

uint32_t TlsAlloc() { return Platform::AllocateTlsKey(); }
void TlsFree(uint32_t index) { Platform::FreeTlsKey(index); }
uintptr_t TlsGet(uint32_t index) { return Platform::GetTlsValue(index); }
void TlsSet(uint32_t index, uintptr_t value) { Platform::SetTlsValue(index, value); }

void Sleep(uint32_t milliseconds) { Platform::SleepMilliseconds(milliseconds); }
bool IsThreadAlive(uint32_t threadId) { return Platform::IsThreadAlive(threadId); }
uint32_t GetCurrentThreadId() { return Platform::GetCurrentThreadId(); }

} // namespace Kestle
