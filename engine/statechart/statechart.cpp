#include "engine/statechart/statechart.h"

#include "engine/statechart/statechartevents.h"

bool Statechart::HandleEvent(uint16_t, void*) { return false; }

bool Statechart::Dispatch(uint16_t id, void* argument) {
    const bool outer = !m_dispatching;
    m_dispatching = true;
    const bool handled = HandleEvent(id, argument);
    if (outer) {
        // Events queued by the handler run in order before the statechart is idle again.
        for (uint32_t i = 0; i < m_queue.GetSize(); ++i) {
            const QueuedEvent event = m_queue[i];
            HandleEvent(event.id, event.argument);
        }
        m_queue.ResetSize();
        m_dispatching = false;
    }
    return handled;
}

bool Statechart::SendEvent(uint16_t id, void* argument) {
    if (id == 0)
        return false;
    if (m_dispatching) {
        m_queue.PushBack(QueuedEvent{id, argument});
        return false;
    }
    return Dispatch(id, argument);
}

bool Statechart::SendEvent_RequestGranted(SpawnRequester* requester) {
    return SendEvent(StatechartEvents::g_requestGranted, requester);
}

bool Statechart::SendEvent_RequestEnded(SpawnRequester* requester) {
    return SendEvent(StatechartEvents::g_requestEnded, requester);
}

bool Statechart::SendEvent_7258e8a5(Object** result) {
    if (StatechartEvents::g_entityAIQuery == 0)
        return false;
    return Dispatch(StatechartEvents::g_entityAIQuery, result);
}
