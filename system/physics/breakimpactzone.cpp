#include "system/physics/breakimpactzone.h"

#include "anim/animcomponent.h"
#include "engine/world/entity.h"
#include "engine/physic/charactercontroller.h"
#include "engine/physic/collisionfilterinfo.h"
#include "engine/physic/constraintcomponent.h"
#include "engine/physic/hitlistpointcollector.h"
#include "engine/physic/physiccomponent.h"
#include "engine/physic/physicworld.h"
#include "engine/world/world.h"
#include "system/math/lcgrandom.h"

#include <vector>

BreakImpactZone::BreakImpactZone() {
    m_detectionShape.GetFilter()->SetLayer(kLayer);
    m_detectionShape.SetFlags(uint8_t((m_detectionShape.GetFlags() & ~DetectionShape::kFlagBit3) |
                                      DetectionShape::kFlagBit2));
}

BreakImpactZone::~BreakImpactZone() = default;

void BreakImpactZone::SetOwner(const Handle& owner) {
    m_owner = owner;
    m_detectionShape.GetOwnerHandle() = owner;
}

void BreakImpactZone::SetShapeTarget(HandleContainer* target) { m_detectionShape.GetOwnedHandle() = Reference(target); }

void BreakImpactZone::AddProcessedEntity(HandleContainer* entity) {
    m_processed.PushBack(Handle(entity));
    HandleValue::ReleaseReference(entity);
}

bool BreakImpactZone::IsProcessed(HandleContainer* container) const {
    for (const Handle& h : m_processed)
        if (h.GetContainer() == container)
            return true;
    return false;
}

void BreakImpactZone::Apply(bool react, int32_t value) {
    AllCdPointCollector collector;
    if (m_world != nullptr && m_detectionShape.GetOwnedHandle().Get() != nullptr)
        m_detectionShape.Collect(m_world, &collector);

    CollisionHitArray* hits = collector.GetHits();
    for (CollisionHit* hit = hits->First(); hit != nullptr; hit = hits->Next(hit)) {
        if (!hit->ValidateComponent())
            continue;
        Component* component = hit->GetComponent();
        Entity* entity = component->GetOwner();
        if (IsProcessed(hit->GetEntityContainer()))
            continue;

        if (hit->m_orientationMask != CollisionHit::kGround &&
            component->IsKindOf(PhysicComponent::GetStaticClassDescriptor())) {
            auto* physic = static_cast<PhysicComponent*>(component);
            const int32_t bodyIndex = int32_t(hit->m_packedKey >> 16);
            if (PhysicBody* body = physic->GetBody(bodyIndex)) {
                const float r = Math::RandomUnitFloat();
                if (m_impactChance >= r) {
                    BreakConstraints(entity);
                    ImpactRecord impact;
                    impact.position = body->GetPosition();
                    impact.direction = zefVector4::Sub(m_detectionShape.GetCentre(), impact.position);
                    impact.direction.w = 0.0f;
                    impact.magnitude = m_impactMagnitude;
                    impact.mass = body->Mass;
                    impact.damageKind = m_damageKind;
                    impact.packedKey = hit->m_packedKey;
                    physic->ApplyImpact(impact);
                }
            }
        }

        if (react && component->IsKindOf(CharacterController::GetStaticClassDescriptor()))
            OnEntityInside(entity, value);
    }
}

void BreakImpactZone::BreakConstraints(Entity* entity) {
    auto* constraints =
        static_cast<ConstraintComponent*>(entity->GetComponent(ConstraintComponent::GetStaticClassDescriptor()));
    if (constraints == nullptr)
        return;
    // A copy: breaking may change the component's list.
    const std::vector<Constraint*> copy(constraints->GetConstraints().begin(), constraints->GetConstraints().end());
    if (copy.empty())
        return;
    World* world = entity->GetWorld();
    PhysicWorld* physics = m_world != nullptr ? m_world->GetPhysicWorld() : nullptr;
    if (physics != nullptr)
        physics->GetLock()->AcquireWrite();
    for (Constraint* constraint : copy)
        constraint->Break(world);
    if (physics != nullptr)
        physics->GetLock()->ReleaseWrite();
}

void BreakImpactZone::OnEntityInside(Entity* entity, int32_t) {
    const EntityDescriptor& descriptor = entity->GetDescriptor();
    if (descriptor.GetMainType() == kKeptMainType && descriptor.GetMainSubType() != kPushedSubType)
        return;
    PushEntityOut(entity);
}

void BreakImpactZone::PushEntityOut(Entity* entity) {
    auto* owner = static_cast<Entity*>(m_owner.Get());
    if (owner == nullptr)
        return;
    const zefVector4 ownerPosition = owner->GetPosition();
    zefVector4 v = zefVector4::Sub(entity->GetPosition(), ownerPosition);
    v.w = 0.0f;
    const float d = v.Length3();
    // At the owner's own place there is no direction to push along.
    if (!(d < kPushRadius) || d <= kMinPushDistance)
        return;
    const zefVector4 direction = v.GetNormalized();
    const zefVector4 target = zefVector4::Add(ownerPosition, zefVector4::MulComponents(direction, zefVector4::Splat(kPushRadius - d)));
    if (CharacterController* controller = entity->GetCharacterController())
        AnimComponent::SetPendingPosition(controller, target, 0);
}
