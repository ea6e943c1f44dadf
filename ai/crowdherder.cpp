#include "ai/crowdherder.h"

#include "engine/world/specspawning.h"
#include "engine/world/spawnparams.h"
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

CrowdHerder*& CrowdHerder::SingletonSlot() {
    static CrowdHerder* s_singleton = nullptr;
    return s_singleton;
}

void CrowdHerder::DestroySingleton() {
    CrowdHerder*& slot = SingletonSlot();
    if (!slot)
        return;
    slot->~CrowdHerder();
    ::operator delete(static_cast<void*>(slot), std::align_val_t{kCrowdHerderSingletonAlignment});
    slot = nullptr;
}

void CrowdHerder::AttachToAIEngine(AIEngineBase*) {}

void CrowdHerder::RegisterWithAIEngine(AIEngineBase*) {}

void CrowdHerder::GlobalUpdateBegin(float) {}

void CrowdHerder::GlobalUpdateEnd(float) {}

void CrowdHerder::UpdateStep1(float) {}

void CrowdHerder::SoundUpdateBegin() {}

void CrowdHerder::SoundUpdateEnd() {}

int32_t CrowdHerder::IndexOfRecord(const Entity* entity) const {
    for (uint32_t i = 0; i < m_records.GetSize(); ++i)
        if (m_records[i].entity == entity)
            return static_cast<int32_t>(i);
    return -1;
}

bool CrowdHerder::SetEntityValue(const Entity* entity, float value) {
    const int32_t index = IndexOfRecord(entity);
    if (index >= 0) {
        m_records[static_cast<uint32_t>(index)].value = value;
        return true;
    }
    const uint32_t size = m_records.GetSize();
    return m_records.PushBack(EntityRecord{entity, value}) != size;
}

void CrowdHerder::RemoveEntityRecord(const Entity* entity) {
    const int32_t index = IndexOfRecord(entity);
    if (index >= 0)
        m_records.RemoveAt(static_cast<uint32_t>(index));
}

bool CrowdHerder::FindEntityValue(const Entity* entity, float* value) const {
    const int32_t index = IndexOfRecord(entity);
    if (index < 0)
        return false;
    if (value)
        *value = m_records[static_cast<uint32_t>(index)].value;
    return true;
}
