#include "engine/physic/hitlistpointcollector.h"

#include "engine/world/entity.h"
#include "engine/object/handlemanager.h"
#include "engine/physic/multiinertcomponent.h"
#include "engine/physic/physiccomponent.h"
#include "platform/physkit/triangleshape.h"
#include "platform/physkit/worldobject.h"

namespace {

uint32_t KeyOrZero(int32_t shapeKey) { return shapeKey == PhysKit::kInvalidShapeKey ? 0u : uint32_t(shapeKey); }

zefVector4 ToVector(const PhysKit::Vector4& v) { return zefVector4::Set(v.x, v.y, v.z, v.w); }

} // namespace

void HitListPointCollector::Reset() {
    if (m_hits != nullptr)
        m_hits->Clear();
    m_ignoredEntities.Clear();
    m_earlyOutDistance = kNoEarlyOut;
}

void HitListPointCollector::addCdPoint(const PhysKit::CdPoint& point) {
    const float distance = point.GetDistance();
    if (distance < 0.0f ? !m_acceptPenetrating : !m_acceptSeparated)
        return;
    if (m_hits == nullptr)
        return;

    const PhysKit::CdBody* bodyB = point.m_cdBodyB;
    const PhysKit::Collidable* root = bodyB->GetRootCollidable();
    const auto* touched = static_cast<const PhysKit::WorldObject*>(root->GetOwner());
    const int32_t bodyIndex = int32_t(touched->GetProperty(PhysicComponent::kBodyIndexProperty) & 0xFFFFu);
    Component* component = static_cast<Component*>(touched->GetUserData());
    // Our worlds only hold objects with a component; a bare kit object has nothing to
    // report a hit against.
    if (component == nullptr)
        return;

    MultiInertComponent* multiInert = nullptr;
    int32_t elementIndex = 0;
    if (component->IsKindOf(MultiInertComponent::GetStaticClassDescriptor())) {
        multiInert = static_cast<MultiInertComponent*>(component);
        const PhysKit::CdBody* parent = bodyB->m_parent;
        const PhysKit::CdBody* grandparent = parent != nullptr ? parent->m_parent : nullptr;
        // A body less than two levels deep has no element key: element 0.
        elementIndex = grandparent != nullptr ? int32_t(KeyOrZero(grandparent->m_shapeKey)) : 0;
        component = multiInert->GetElement(elementIndex);
        if (component == nullptr)
            return;
    }

    // The owner as its handle shows it to this thread (null while unpublished); an
    // entity that never had a handle is taken as it is.
    Entity* owner = component->GetOwner();
    if (owner != nullptr && HandleManager::Get() != nullptr)
        if (const HandleContainer* container = HandleManager::Get()->GetContainerOf(owner))
            owner = static_cast<Entity*>(container->Read());
    if (owner != nullptr && m_ignoredEntities.Contains(owner))
        return;

    zefVector4 normal = ToVector(point.m_separatingNormal);
    if (m_refineNormal && bodyB->m_shape != nullptr && bodyB->m_shape->GetType() == PhysKit::ShapeType::Triangle) {
        const auto* triangle = static_cast<const PhysKit::TriangleShape*>(bodyB->m_shape);
        const zefVector4 a = ToVector(triangle->GetVertex(0));
        const zefVector4 b = ToVector(triangle->GetVertex(1));
        const zefVector4 c = ToVector(triangle->GetVertex(2));
        zefVector4 face = zefVector4::Cross3(zefVector4::Sub(b, a), zefVector4::Sub(c, a));
        face.w = 0.0f;
        face.Normalize();
        PhysKit::Transform transform = PhysKit::Transform::Identity();
        bool haveTransform = true;
        if (multiInert != nullptr)
            transform = multiInert->GetElementTransform(elementIndex);
        else if (component->IsKindOf(PhysicComponent::GetStaticClassDescriptor()))
            haveTransform = static_cast<PhysicComponent*>(component)->GetBodyWorldTransform(bodyIndex, &transform);
        if (haveTransform) {
            const PhysKit::Vector4 rotated = transform.RotateVector(PhysKit::Vector4{face.x, face.y, face.z, 0.0f});
            normal = zefVector4::Set(rotated.x, rotated.y, rotated.z, 0.0f);
        } else {
            normal = face;
        }
    }

    CollisionHit* hit = m_hits->Append(1);
    hit->SetComponent(component);
    hit->m_packedKey = (uint32_t(bodyIndex) << 16) | KeyOrZero(bodyB->m_shapeKey);
    hit->m_secondKey = KeyOrZero(point.m_cdBodyA->m_shapeKey);
    hit->m_position = ToVector(point.m_position);
    hit->m_position.w = 0.0f;
    hit->m_normal = normal;
    hit->m_normal.w = 0.0f;
    hit->m_distance = distance;
    hit->m_extra = 0.0f;
    hit->SetOrientationMask();
}
