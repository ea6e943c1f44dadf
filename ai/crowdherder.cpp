#include "ai/crowdherder.h"

#include "engine/spawningspecification.h"
#include "engine/spawnparams.h"
#include "kestle/memory/memallochelper.h"
#include "system/ai/crowdspawnrequest.h"

CrowdHerder::~CrowdHerder() {
    while (!m_requests.IsEmpty())
        DestroyRequest(m_requests[m_requests.GetSize() - 1]);
}

CrowdSpawnRequest* CrowdHerder::CreateRequest(SpawningSpecification* specification, SpawnRequester* requester) {
    if (!specification)
        return nullptr;
    CrowdSpawnRequest* request = System::Memory::NewObject<CrowdSpawnRequest>(nullptr, m_world);
    if (!request)
        return nullptr;
    const uint32_t size = m_requests.GetSize();
    if (m_requests.PushBack(request) == size) {
        System::Memory::DeleteObject(request);
        return nullptr;
    }
    request->SetRequester(requester);
    request->SetSpecification(specification);
    specification->SetOwnerRequest(request);
    Object* params = specification->GetResolvedParams();
    if (params && params->IsKindOf(SpawnAbstractAcquisitionParams::GetStaticClassDescriptor()) &&
        static_cast<SpawnAbstractAcquisitionParams*>(params)->IsAcquired())
        request->SetProgress(CrowdSpawnRequest::kProgressDone);
    return request;
}

void CrowdHerder::DestroyRequest(CrowdSpawnRequest* request) {
    if (!request || !m_requests.RemoveValue(request))
        return;
    request->DetachTarget();
    System::Memory::DeleteObject(request);
}
