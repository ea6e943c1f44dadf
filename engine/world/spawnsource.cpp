#include "engine/world/spawnsource.h"

#include "system/ai/spawnsourcelistener.h"

bool SpawnSource::FindEntity(const EntityAliasSelector&, Handle*) { return false; }

bool SpawnSource::GetAliasValues(const Handle&, AliasValues*) { return false; }

bool SpawnSource::AddListener(SpawnSourceListener* listener) {
    if (!listener || m_listeners.Contains(listener))
        return false;
    const uint32_t size = m_listeners.GetSize();
    return m_listeners.PushBack(listener) != size;
}

void SpawnSource::AddRequest(SpawnRequest* request) {
    m_requests.PushBack(request);
    for (SpawnSourceListener* listener : m_listeners)
        listener->OnRequestAdded(this, request);
}

void SpawnSource::AddSecondaryRequest(SpawnRequest* request) {
    m_secondaryRequests.PushBack(request);
    for (SpawnSourceListener* listener : m_listeners)
        listener->OnRequestAddedSecondary(this, request);
}

void SpawnSource::RemoveRequest(SpawnRequest* request) {
    for (SpawnSourceListener* listener : m_listeners)
        listener->OnRequestRemoved(this, request);
    while (m_requests.RemoveValue(request)) {
    }
    while (m_secondaryRequests.RemoveValue(request)) {
    }
}
