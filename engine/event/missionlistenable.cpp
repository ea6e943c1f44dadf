#include "engine/event/missionlistenable.h"

#include "game/missions/missionmanager.h"

MissionListenable::MissionListenable() {
    if (MissionManager* manager = MissionManager::GetInstance())
        AddListener(manager->GetStateListener());
}

MissionListenable::~MissionListenable() {
    if (MissionManager* manager = MissionManager::GetInstance())
        RemoveListener(manager->GetStateListener());
}

void MissionListenable::AddListener(MissionStateListener* listener) {
    if (listener && !m_listeners.Contains(listener))
        m_listeners.PushBack(listener);
}

void MissionListenable::RemoveListener(MissionStateListener* listener) {
    if (!listener)
        return;
    for (uint32_t i = 0; i < m_listeners.GetSize(); ++i) {
        if (m_listeners[i] == listener) {
            m_listeners.RemoveAtUnordered(i);
            return;
        }
    }
}

void MissionListenable::NotifyStateChanged(MissionListenable* source, int32_t oldState, int32_t newState) {
    const uint32_t count = m_listeners.GetSize();
    for (uint32_t i = 0; i < count && i < m_listeners.GetSize(); ++i)
        if (MissionStateListener* listener = m_listeners[i])
            listener->OnStateChanged(source, oldState, newState);
}
