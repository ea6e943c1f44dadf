#pragma once
// The least of the statechart runtime that engine code drives: events with a
// 16-bit id and an argument pointer. An event sent while the statechart is
// dispatching is queued and dispatched, in order, when the running dispatch ends.

#include "kestle/containers/smallarray.h"

#include <cstdint>

class Object;
class SpawnRequester;

class Statechart {
public:
    Statechart() = default;
    virtual ~Statechart() = default;
    Statechart(const Statechart&) = delete;
    Statechart& operator=(const Statechart&) = delete;

    // Dispatched at once when idle (returns whether a handler took it), else
    // queued (returns false). Id 0 is no event and is dropped.
    bool SendEvent(uint16_t id, void* argument);

    // Typed sends of the AI events.
    bool SendEvent_RequestGranted(SpawnRequester* requester);
    bool SendEvent_RequestEnded(SpawnRequester* requester);
    // The entity-AI query: the handler stores its answer in the slot. Always
    // dispatched at once, also from inside a dispatch: the slot lives on the
    // caller's stack and must not be written after the send returns.
    bool SendEvent_7258e8a5(Object** result);

    bool IsDispatching() const { return m_dispatching; }
    uint32_t GetQueuedCount() const { return m_queue.GetSize(); }

protected:
    // False when no handler took the event.
    virtual bool HandleEvent(uint16_t id, void* argument);

private:
    struct QueuedEvent {
        uint16_t id;
        void* argument;
    };
    bool Dispatch(uint16_t id, void* argument);

    SmallArray<QueuedEvent> m_queue;
    bool m_dispatching = false;
};
