#include "engine/world/spawnrequest.h"

#include "engine/world/spawningregistry.h"
#include "engine/world/spawnrequester.h"
#include "engine/world/world.h"
#include "system/ai/spawnrequestmanager.h"

namespace {

SpawnRequestManager* ManagerOf(World* world) {
    return world ? world->GetSpawningRegistry()->GetRequestManager() : nullptr;
}

} // namespace

void SpawnRequester::AddRequest(SpawnRequest* request) {
    if (request && !m_requests.Contains(request))
        m_requests.PushBack(request);
}

bool SpawnRequest::Submit() {
    SpawnRequestManager* manager = ManagerOf(m_world);
    if (!IsValid() || !manager)
        return false;
    m_state = kSubmitted;
    m_requester->AddRequest(this);
    manager->Submit(this);
    return true;
}

bool SpawnRequest::Complete() {
    SpawnRequestManager* manager = ManagerOf(m_world);
    if (!IsValid() || !manager)
        return false;
    manager->Complete(this);
    return true;
}

bool SpawnRequest::Cancel() {
    SpawnRequestManager* manager = ManagerOf(m_world);
    if (!IsValid() || !manager)
        return false;
    manager->Cancel(this);
    return true;
}

void SpawnRequest::SetOutcome(int32_t outcome) {
    m_outcome = outcome;
    if (m_requester && (m_state == kCancelled || m_state == kCompleted || m_state == kReleased))
        m_requester->RemoveRequest(this);
}

void SpawnRequest::Reset() {
    if (m_requester)
        m_requester->RemoveRequest(this);
    m_requester = nullptr;
    m_target = nullptr;
    m_state = kNew;
    m_kind = 0;
    m_entity.Release();
}
