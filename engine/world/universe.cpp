#include "engine/world/universe.h"

bool Universe::RegisterCallback(ComponentCallback callback, void* user) {
    if (callback == nullptr)
        return false;
    if (m_callbacks.IsEmpty())
        m_callbacks.SetKeepOrder(true);
    const uint32_t size = m_callbacks.GetSize();
    return m_callbacks.PushBack(Entry{callback, user}) != size;
}

bool Universe::UnregisterCallback(ComponentCallback callback, void* user) {
    return m_callbacks.RemoveValue(Entry{callback, user});
}

void Universe::Step() {
    for (uint32_t i = 0; i < m_callbacks.GetSize(); ++i)
        m_callbacks[i].callback(m_callbacks[i].user);
}
