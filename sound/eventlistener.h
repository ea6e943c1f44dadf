#pragma once
// The receiving end of events: a table of handler lists keyed by event class,
// sorted by class id. The first handler of a list is its primary one.

#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"
#include "kestle/thread/readwritelock.h"

#include <utility>

class Channel;
class Event;

// Owned by the listener that holds it.
class EventHandler {
public:
    explicit EventHandler(ClassID eventClassID) : m_eventClassID(eventClassID) {}
    virtual ~EventHandler() = default;
    ClassID GetEventClassID() const { return m_eventClassID; }
    virtual void Invoke(Event* event) = 0;

private:
    ClassID m_eventClassID;
};

// A handler that calls a function object with the event cast to its class.
template <typename EventClass, typename Function>
class FunctionEventHandler : public EventHandler {
public:
    explicit FunctionEventHandler(Function function)
        : EventHandler(EventClass::kClassID), m_function(std::move(function)) {}
    void Invoke(Event* event) override { m_function(static_cast<EventClass*>(event)); }

private:
    Function m_function;
};

template <typename EventClass, typename Function>
EventHandler* MakeEventHandler(Function function) {
    return new FunctionEventHandler<EventClass, Function>(std::move(function));
}

class EventListener : public ManagedObject {
    KV_REFLECTED_CLASS(EventListener)

public:
    // Object-word bit: handlers of classes up to Object are searched, not only up to Event.
    static constexpr uint32_t kUpToObject = 0x8000000u;

    EventListener() = default;
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;
    ~EventListener() override;
    void LoadBinary(BinaryReadStream*) override {}
    Object* Clone(Object* destination) const override;

    // Takes ownership; replaces (and deletes) the primary handler of its class.
    void SetHandler(EventHandler* handler);
    // Deletes the primary handler of the handler's class and clears its slot.
    void ClearHandler(EventHandler* handler);
    // Runs the handlers of the event's class and of its bases up to Event, the
    // most derived first. With locked, the table is read under the read lock,
    // which is let go before any handler runs.
    void HandleEvent(Event* event, bool locked);

    void SetSearchUpToObject(bool on) { m_upToObject = on; }

private:
    struct Entry {
        ClassID classID;
        SmallArray<EventHandler*> handlers;
    };
    // Index of the entry of the id, or the insertion point with found false.
    uint32_t Find(ClassID id, bool* found) const;
    // Handlers found for one delivery: on the stack unless there are many.
    struct Found {
        static constexpr uint32_t kLocal = 16;
        EventHandler* local[kLocal];
        uint32_t count = 0;
        SmallArray<EventHandler*> more;
        void Add(EventHandler* handler) {
            if (count < kLocal)
                local[count++] = handler;
            else
                more.PushBack(handler);
        }
    };
    void Collect(ClassID id, Found* out) const;

    SmallArray<Entry*> m_table;
    mutable Kestle::ReadWriteLock m_lock;
    bool m_upToObject = false;
};

// The listener joins or leaves the channel with its handle.
void JoinChannel(EventListener* listener, Channel* channel);
void LeaveChannel(EventListener* listener, Channel* channel);
