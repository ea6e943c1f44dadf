#pragma once
// The global event manager: queued posts delivered once per frame by
// DispatchEvents, delayed posts delivered once their time on the engine clock
// has come, and immediate sends. Posts come from any thread.

#include "engine/event/event.h"
#include "kestle/containers/bigarray.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/criticalsection.h"

#include <atomic>

namespace System {
class CallbackTask;
}

class EventManager {
public:
    // Creates the manager, the temporaries pool and the engine channel.
    static EventManager* Create();
    // Releases the temporaries, the engine channel, then the manager.
    static void Destroy();
    static EventManager* Get() { return s_instance.load(std::memory_order_acquire); }

    void PostEventRecord(Event* event, EventListener* listener);
    void PostEvent(Event* event, Channel* channel);
    void PostToListenerArray(Event* event, const SmallArray<EventListener*>& listeners);
    void PostDelayedToListener(Event* event, EventListener* listener, uint32_t milliseconds);
    void PostDelayed(Event* event, Channel* channel, uint32_t milliseconds);

    static void SendToListener(Event* event, EventListener* listener);
    static void SendToListenerArray(Event* event, const SmallArray<EventListener*>& listeners);
    static void SendToChannel(Event* event, Channel* channel);
    // The subscribers left after the broadcast; 0 for a null or empty channel.
    static uint32_t BroadcastQueued(Event* event, Channel* channel);
    // Serialises immediate sends; re-entrant by its owner.
    static Kestle::CriticalSection& GetGlobalEventLock();

    // The frame step.
    void DispatchEvents();
    // The frame task's callback, and the frame task's profiling name.
    static void StepDispatchEvents(void*);
    static constexpr const char* kDispatchTaskName = "Engine::StepDispatchEvents";
    // Makes the task run the dispatch; the engine loop places it in the frame.
    static void BindDispatchTask(System::CallbackTask* task);
    // Destroys the handled queued posts, keeps those that came too late for
    // this dispatch, and releases the older temporaries.
    void ClearQueue();

    uint32_t GetQueuedCount();
    uint32_t GetDelayedCount();
    // Test support: holds every pending delayed post at the tick; drops them all.
    void PauseDelayedForTest(uint64_t tick);
    void ClearDelayedForTest();

private:
    EventManager() = default;
    ~EventManager();
    void Append(PostRecord* record);
    void AppendDelayed(Event* event, EventListener* listener, Channel* channel, uint32_t milliseconds);

    static std::atomic<EventManager*> s_instance;

    // Big arrays: a busy frame may queue more than a small array holds.
    BigArray<PostRecord*> m_queued;
    Kestle::CriticalSection m_queueLock{int32_t(Kestle::CriticalSection::kDefaultSpinCount)};
    Kestle::CriticalSection m_dispatchLock{int32_t(Kestle::CriticalSection::kDefaultSpinCount)};
    BigArray<DelayedPost> m_delayed;
    // Queued posts seen by the last queued pass of the running dispatch.
    // ~0: every queued post (a clear outside the dispatch).
    uint32_t m_handledCount = ~0u;
};

namespace Engine {
inline EventManager* CreateEventManager() { return EventManager::Create(); }
} // namespace Engine
