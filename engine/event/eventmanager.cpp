#include "engine/event/eventmanager.h"

#include "engine/event/channel.h"
#include "engine/event/eventtemporaries.h"
#include "engine/task/callbacktask.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/clock.h"
#include "kestle/thread/scopedlock.h"
#include "sound/eventlistener.h"

#include <cassert>

std::atomic<EventManager*> EventManager::s_instance{nullptr};

namespace {
// Set on the dispatching thread while it delivers delayed posts: what those
// handlers post is dropped at the end of the same dispatch.
thread_local bool t_inDelayedStage = false;

uint64_t EngineTicks() {
    const System::Clock* clock = System::GetGlobalClock();
    return clock ? clock->GetTotalTicks() : 0;
}
} // namespace

EventManager* EventManager::Create() {
    if (EventManager* existing = Get())
        return existing;
    auto* manager = new EventManager();
    s_instance.store(manager, std::memory_order_release);
    EventTemporaries::Create();
    EventChannels::CreateEngineChannel();
    return manager;
}

void EventManager::Destroy() {
    EventManager* manager = Get();
    if (!manager)
        return;
    {
        Kestle::ScopedLock dispatch(&manager->m_dispatchLock);
        Kestle::ScopedLock queue(&manager->m_queueLock);
        for (uint32_t i = 0; i < manager->m_queued.GetSize(); ++i)
            delete manager->m_queued[i];
        manager->m_queued.ForceSize(0);
    }
    EventTemporaries::Destroy();
    EventChannels::DestroyEngineChannel();
    s_instance.store(nullptr, std::memory_order_release);
    delete manager;
}

// Pending delayed posts own their copies: they are freed with the manager.
EventManager::~EventManager() {
    for (uint32_t i = 0; i < m_delayed.GetSize(); ++i)
        Object::Delete(m_delayed[i].event);
}

Kestle::CriticalSection& EventManager::GetGlobalEventLock() {
    static Kestle::CriticalSection lock{int32_t(Kestle::CriticalSection::kDefaultSpinCount)};
    return lock;
}

void EventManager::Append(PostRecord* record) {
    // A temporary posted after its set was freed is a caller bug.
    assert(EventTemporaries::IsPostable(record->GetEvent()));
    record->discard = t_inDelayedStage;
    m_queued.PushBack(record);
}

void EventManager::PostEventRecord(Event* event, EventListener* listener) {
    Kestle::ScopedLock hold(&m_queueLock);
    Append(new ListenerPost(event, listener));
}

void EventManager::PostEvent(Event* event, Channel* channel) {
    Kestle::ScopedLock hold(&m_queueLock);
    Append(new ChannelPost(event, channel));
}

void EventManager::PostToListenerArray(Event* event, const SmallArray<EventListener*>& listeners) {
    Kestle::ScopedLock hold(&m_queueLock);
    Append(new ListenerArrayPost(event, listeners));
}

void EventManager::AppendDelayed(Event* event, EventListener* listener, Channel* channel, uint32_t milliseconds) {
    if (!event)
        return;
    Kestle::ScopedLock hold(&m_queueLock);
    DelayedPost post;
    post.event = event->Duplicate();
    if (!post.event)
        return;
    post.startTick = EngineTicks();
    const float seconds = float(milliseconds) / 1000.0f;
    post.endTick = post.startTick + uint64_t(seconds * float(System::Clock::kTicksPerSecond));
    post.running = true;
    post.pausedTick = 0;
    if (channel) {
        post.channel = Handle(channel);
        post.kind = DelayedPost::kToChannel;
    } else {
        post.listener = Handle(listener);
        post.kind = DelayedPost::kToListener;
    }
    m_delayed.PushBack(post);
}

void EventManager::PostDelayedToListener(Event* event, EventListener* listener, uint32_t milliseconds) {
    AppendDelayed(event, listener, nullptr, milliseconds);
}

void EventManager::PostDelayed(Event* event, Channel* channel, uint32_t milliseconds) {
    AppendDelayed(event, nullptr, channel, milliseconds);
}

void EventManager::SendToListener(Event* event, EventListener* listener) {
    if (listener)
        listener->HandleEvent(event, true);
}

void EventManager::SendToListenerArray(Event* event, const SmallArray<EventListener*>& listeners) {
    for (uint32_t i = 0; i < listeners.GetSize(); ++i)
        listeners[i]->HandleEvent(event, true);
}

namespace {
uint32_t Broadcast(Event* event, Channel* channel, bool locked) {
    if (!channel)
        return 0;
    if (channel->GetSubscriberCount() == 0)
        return 0;
    const auto range = channel->BeginBroadcast();
    for (const Handle* it = range.first; it != range.second; ++it)
        if (auto* listener = static_cast<EventListener*>(it->Get()))
            listener->HandleEvent(event, locked);
    channel->EndBroadcast();
    return channel->GetSubscriberCount();
}
} // namespace

void EventManager::SendToChannel(Event* event, Channel* channel) { Broadcast(event, channel, true); }

uint32_t EventManager::BroadcastQueued(Event* event, Channel* channel) { return Broadcast(event, channel, false); }

void EventManager::DispatchEvents() {
    BigArray<PostRecord*> local;
    {
        Kestle::ScopedLock dispatch(&m_dispatchLock);
        uint32_t seen = 0;
        {
            Kestle::ScopedLock queue(&m_queueLock);
            seen = m_queued.GetSize();
            for (uint32_t i = 0; i < seen; ++i)
                if (!m_queued[i]->discard)
                    local.PushBack(m_queued[i]);
        }
        while (!local.IsEmpty()) {
            for (uint32_t i = 0; i < local.GetSize(); ++i)
                local[i]->Dispatch();
            local.ForceSize(0);
            Kestle::ScopedLock queue(&m_queueLock);
            const uint32_t now = m_queued.GetSize();
            for (uint32_t i = seen; i < now; ++i)
                local.PushBack(m_queued[i]);
            seen = now;
        }
        Kestle::ScopedLock queue(&m_queueLock);
        m_handledCount = seen;
    }

    // Delayed scan: due records are gathered under the queue lock, delivered outside it.
    BigArray<DelayedPost> due;
    due.Reserve(128);
    {
        Kestle::ScopedLock queue(&m_queueLock);
        const uint64_t clockNow = EngineTicks();
        uint32_t index = 0;
        while (index < m_delayed.GetSize()) {
            DelayedPost& post = m_delayed[index];
            const bool dead = post.kind == DelayedPost::kToChannel ? post.channel.Get() == nullptr
                                                                   : post.listener.Get() == nullptr;
            if (dead) {
                Object::Delete(post.event);
                m_delayed.RemoveAtUnordered(index);
                continue;
            }
            const uint64_t now = post.pausedTick ? post.pausedTick : clockNow;
            if (now < post.endTick) {
                ++index;
                continue;
            }
            due.PushBack(post);
            m_delayed.RemoveAtUnordered(index);
        }
    }
    t_inDelayedStage = true;
    for (uint32_t i = 0; i < due.GetSize(); ++i) {
        DelayedPost& post = due[i];
        if (post.kind == DelayedPost::kToChannel)
            BroadcastQueued(post.event, static_cast<Channel*>(post.channel.Get()));
        else if (auto* listener = static_cast<EventListener*>(post.listener.Get()))
            listener->HandleEvent(post.event, false);
        Object::Delete(post.event);
        post.event = nullptr;
    }
    t_inDelayedStage = false;
    ClearQueue();
}

void EventManager::StepDispatchEvents(void*) {
    if (EventManager* manager = Get())
        manager->DispatchEvents();
}

void EventManager::BindDispatchTask(System::CallbackTask* task) {
    if (task)
        task->SetCallback(System::Delegate::Function(&StepDispatchEvents, nullptr));
}

void EventManager::ClearQueue() {
    Kestle::ScopedLock dispatch(&m_dispatchLock);
    Kestle::ScopedLock queue(&m_queueLock);
    const uint32_t size = m_queued.GetSize();
    const uint32_t handled = m_handledCount < size ? m_handledCount : size;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < size; ++i) {
        PostRecord* record = m_queued[i];
        if (i < handled || record->discard) {
            delete record;
            continue;
        }
        // Too late for this dispatch: delivered by the next one, with a copy
        // when its temporary is about to be freed.
        if (EventTemporaries::IsExpiring(record->GetEvent()))
            record->SetEvent(EventTemporaries::DuplicateEvent(record->GetEvent()));
        m_queued[kept++] = record;
    }
    m_queued.ForceSize(kept);
    m_handledCount = ~0u;
    EventTemporaries::Release();
}

uint32_t EventManager::GetQueuedCount() {
    Kestle::ScopedLock hold(&m_queueLock);
    return m_queued.GetSize();
}

uint32_t EventManager::GetDelayedCount() {
    Kestle::ScopedLock hold(&m_queueLock);
    return m_delayed.GetSize();
}

void EventManager::PauseDelayedForTest(uint64_t tick) {
    Kestle::ScopedLock hold(&m_queueLock);
    for (uint32_t i = 0; i < m_delayed.GetSize(); ++i)
        m_delayed[i].pausedTick = tick;
}

void EventManager::ClearDelayedForTest() {
    Kestle::ScopedLock hold(&m_queueLock);
    for (uint32_t i = 0; i < m_delayed.GetSize(); ++i)
        Object::Delete(m_delayed[i].event);
    while (!m_delayed.IsEmpty())
        m_delayed.RemoveAtUnordered(m_delayed.GetSize() - 1);
}
