#include "system/ai/crowdspawnrequest.h"

#include "engine/world/specspawning.h"
#include "engine/world/spawnparams.h"
#include "engine/world/world.h"

SpawnAbstractAcquisitionParams* CrowdSpawnRequest::GetAcquisitionParams() const {
    const SpawningSpecification* specification = GetSpecification();
    Object* params = specification ? specification->GetResolvedParams() : nullptr;
    if (!params || !params->IsKindOf(SpawnAbstractAcquisitionParams::GetStaticClassDescriptor()))
        return nullptr;
    return static_cast<SpawnAbstractAcquisitionParams*>(params);
}

SpawningSpecification* CrowdSpawnRequest::GetAcquiredActor() const {
    const SpawnAbstractAcquisitionParams* params = GetAcquisitionParams();
    return params ? params->GetAcquiredActor() : nullptr;
}

void CrowdSpawnRequest::SetProgress(int32_t value) {
    m_progress = value;
    if (value != kProgressDone)
        return;
    if (SpawnAbstractAcquisitionParams* params = GetAcquisitionParams())
        params->SetAcquired(true);
    if (Object* target = GetTarget())
        static_cast<SpawningSpecification*>(target)->SetOwnerRequest(this);
}

Object* CrowdSpawnRequest::GetTarget() const {
    if (m_progress != kProgressDone)
        return GetSpecification();
    return GetAcquiredActor();
}

void CrowdSpawnRequest::DetachTarget() {
    if (SpawningSpecification* specification = GetSpecification())
        specification->SetOwnerRequest(nullptr);
    if (m_progress == kProgressDone)
        if (SpawningSpecification* actor = GetAcquiredActor())
            actor->SetOwnerRequest(nullptr);
}

bool CrowdSpawnRequest::IsValid() const {
    if (!m_requester || !GetSpecification())
        return false;
    if (SpecSpawnRequest::IsValid())
        return true;
    const SpawningSpecification* actor = GetAcquiredActor();
    return actor && actor->GetSpawnSettingsKey() != 0;
}

SpawnSettings* CrowdSpawnRequest::GetSpawnSettings() const {
    if (m_progress != kProgressDone)
        return SpecSpawnRequest::GetSpawnSettings();
    const SpawningSpecification* actor = GetAcquiredActor();
    if (!m_world || !actor)
        return nullptr;
    return m_world->GetSpawnSettings().Find(actor->GetSpawnSettingsKey());
}
