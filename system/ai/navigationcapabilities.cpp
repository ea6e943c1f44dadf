#include "system/ai/navigationcapabilities.h"

#include "ai/aicomponent.h"
#include "ai/navigationcandidate.h"
#include "ai/navigationmanager.h"
#include "engine/world/entity.h"
#include "engine/object/handle.h"
#include "engine/world/world.h"
#include "system/math/vector4.h"

void NavigationCapabilities::SetMovementFlags(uint16_t flags) {
    World* world = m_entity ? m_entity->GetWorld() : nullptr;
    NavigationManager* manager =
        world ? static_cast<NavigationManager*>(world->GetComponent(NavigationManager::GetStaticClassDescriptor()))
              : nullptr;
    if (manager) {
        // Start is judged on the flags as given, stop on the stored (masked) flags.
        const bool trackedNow = (m_movementFlags & kTrackedFlags) != 0;
        const bool trackedNew = (flags & kTrackedFlags) != 0;
        if (!trackedNow && trackedNew)
            manager->AddTrackedEntity(Handle(m_entity));
        else if (trackedNow && !trackedNew)
            manager->RemoveTrackedEntity(Handle(m_entity));
    }
    m_movementFlags = uint16_t(flags & m_allowedFlags);
}

bool NavigationCapabilities::TryCandidates(const zefVector4& position, CandidateTestContext* context) const {
    const AIComponent* component = m_entity ? m_entity->GetAIComponent() : nullptr;
    AICandidateProvider* provider = component ? component->GetCandidateProvider() : nullptr;
    if (!provider || !context)
        return false;
    const NavigationCandidate* candidate = nullptr;
    provider->GetCandidate(&candidate, m_candidateScale, 0);
    if (candidate && context->TestCandidate(position, candidate, m_firstLimit, m_secondLimit))
        return true;
    candidate = nullptr;
    provider->GetCandidate(&candidate, m_candidateScale, 1);
    return candidate && context->TestCandidate(position, candidate, m_firstLimit, m_secondLimit);
}

bool NavigationCapabilities::IsClimbHeight(float heightDifference, const zefVector4& offset) const {
    if (!(m_capabilityBits & kClimbHeightTest))
        return false;
    if (heightDifference >= 1.4f && heightDifference < 2.5f && offset.Length3() < 0.2f)
        return true;
    return heightDifference > 3.3f;
}
