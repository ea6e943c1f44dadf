#include "kestle/thread/event.h"

#include "platform/sync/waitable.h"

#include <new>

namespace Kestle {

namespace {
Platform::Sync::EventObject* AsEvent(Platform::Sync::Waitable* w) {
    return static_cast<Platform::Sync::EventObject*>(w);
}
} // namespace

bool Event::Create(bool initialState, bool autoReset) {
    Attach(new (std::nothrow) Platform::Sync::EventObject(initialState, autoReset));
    return IsValid();
}

bool Event::Set() { return m_object && AsEvent(m_object)->Set(); }

bool Event::Reset() { return m_object && AsEvent(m_object)->Reset(); }

bool Event::Pulse() { return m_object && AsEvent(m_object)->Pulse(); }

void Event::Wait() {
    if (m_object)
        m_object->Wait(-1);
}

bool Event::WaitTimeout(uint32_t milliseconds) { return m_object && m_object->Wait(milliseconds); }

bool Event::IsSignalled() { return m_object && m_object->Wait(0); }

} // namespace Kestle
