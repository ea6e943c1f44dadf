#include "sound/eventlistener.h"

#include "engine/event/channel.h"
#include "engine/event/event.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor EventListener::s_classDescriptor =
    Engine::DescribeClass<EventListener>("EventListener", ManagedObject::kClassID);

void EventListener::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

EventListener::~EventListener() {
    for (uint32_t i = 0; i < m_table.GetSize(); ++i) {
        Entry* entry = m_table[i];
        for (uint32_t h = 0; h < entry->handlers.GetSize(); ++h)
            delete entry->handlers[h];
        delete entry;
    }
}

// Handlers are code, not data: a copy starts with none.
Object* EventListener::Clone(Object* destination) const {
    EventListener* copy = destination ? static_cast<EventListener*>(destination)
                                      : static_cast<EventListener*>(Engine::CreateInstance<EventListener>(0, nullptr));
    if (copy)
        ManagedObject::Clone(copy);
    return copy;
}

uint32_t EventListener::Find(ClassID id, bool* found) const {
    uint32_t low = 0;
    uint32_t high = m_table.GetSize();
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        if (m_table[mid]->classID < id)
            low = mid + 1;
        else
            high = mid;
    }
    *found = low < m_table.GetSize() && m_table[low]->classID == id;
    return low;
}

void EventListener::SetHandler(EventHandler* handler) {
    if (!handler)
        return;
    m_lock.AcquireWrite();
    bool found = false;
    const uint32_t index = Find(handler->GetEventClassID(), &found);
    if (!found) {
        Entry* entry = new Entry{handler->GetEventClassID(), {}};
        m_table.InsertGap(index);
        m_table[index] = entry;
    }
    Entry* entry = m_table[index];
    if (entry->handlers.IsEmpty()) {
        entry->handlers.PushBack(handler);
    } else {
        delete entry->handlers[0];
        entry->handlers[0] = handler;
    }
    m_lock.ReleaseWrite();
}

void EventListener::ClearHandler(EventHandler* handler) {
    if (!handler)
        return;
    m_lock.AcquireWrite();
    bool found = false;
    const uint32_t index = Find(handler->GetEventClassID(), &found);
    if (found && !m_table[index]->handlers.IsEmpty()) {
        delete m_table[index]->handlers[0];
        m_table[index]->handlers[0] = nullptr;
    }
    m_lock.ReleaseWrite();
}

void EventListener::Collect(ClassID id, Found* out) const {
    bool found = false;
    const uint32_t index = Find(id, &found);
    if (!found)
        return;
    const Entry* entry = m_table[index];
    for (uint32_t i = 0; i < entry->handlers.GetSize(); ++i)
        if (entry->handlers[i])
            out->Add(entry->handlers[i]);
}

void EventListener::HandleEvent(Event* event, bool locked) {
    if (!event)
        return;
    Found handlers;
    if (locked)
        m_lock.AcquireRead();
    const ClassID stop = m_upToObject || (GetStateWord() & kUpToObject) ? Object::kClassID : Event::kClassID;
    for (const ClassDescriptor* d = event->GetClassDescriptor(); d;) {
        Collect(d->classID, &handlers);
        if (d->classID == stop || d->classID == Object::kClassID || d->IsValueClass())
            break;
        d = d->baseDescriptor ? d->baseDescriptor : ClassManager::FindClass(d->baseClassID);
        if (d && d->classID == stop && stop == Event::kClassID)
            break;
    }
    if (locked)
        m_lock.ReleaseRead();
    for (uint32_t i = 0; i < handlers.count; ++i)
        handlers.local[i]->Invoke(event);
    for (uint32_t i = 0; i < handlers.more.GetSize(); ++i)
        handlers.more[i]->Invoke(event);
}

void JoinChannel(EventListener* listener, Channel* channel) {
    if (listener && channel)
        channel->AddSubscriber(listener);
}

void LeaveChannel(EventListener* listener, Channel* channel) {
    if (listener && channel)
        channel->RemoveSubscriber(listener);
}
