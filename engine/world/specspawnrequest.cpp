#include "engine/world/specspawnrequest.h"

#include "engine/world/specspawning.h"
#include "engine/world/world.h"

SpawningSpecification* SpecSpawnRequest::GetSpecification() const {
    return static_cast<SpawningSpecification*>(m_target);
}

void SpecSpawnRequest::SetSpecification(SpawningSpecification* specification) { m_target = specification; }

bool SpecSpawnRequest::IsValid() const {
    const SpawningSpecification* specification = GetSpecification();
    return m_requester && specification && specification->GetSpawnSettingsKey() != 0;
}

Object* SpecSpawnRequest::GetTarget() const { return m_target; }

void SpecSpawnRequest::DetachTarget() {
    if (SpawningSpecification* specification = GetSpecification())
        specification->SetOwnerRequest(nullptr);
}

SpawnSettings* SpecSpawnRequest::GetSpawnSettings() const {
    const SpawningSpecification* specification = GetSpecification();
    if (!m_world || !specification)
        return nullptr;
    return m_world->GetSpawnSettings().Find(specification->GetSpawnSettingsKey());
}
