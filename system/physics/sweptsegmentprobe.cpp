#include "system/physics/sweptsegmentprobe.h"

#include "engine/component/component.h"
#include "engine/physic/physiccomponent.h"
#include "engine/physic/physicworld.h"
#include "engine/world/world.h"
#include "platform/physkit/cdpointcollector.h"
#include "platform/physkit/debugdisplay.h"
#include "platform/physkit/listshape.h"
#include "platform/physkit/world.h"
#include "platform/physkit/worldobject.h"
#include "system/math/geometry.h"

namespace {

PhysKit::Vector4 ToKit(const zefVector4& v) { return PhysKit::Vector4{v.x, v.y, v.z, v.w}; }

float Distance3(const zefVector4& a, const zefVector4& b) { return zefVector4::Sub(a, b).Length3(); }

} // namespace

SweptSegmentProbe::SweptSegmentProbe() {
    const PhysKit::Shape* children[2] = {&m_first, &m_second};
    m_swept = PhysKit::Create<PhysKit::ListShape>(children, 2, PhysKit::ListShape::kReferenceIncrement);
}

SweptSegmentProbe::~SweptSegmentProbe() {
    if (m_swept != nullptr)
        m_swept->RemoveReference();
}

void SweptSegmentProbe::SetStartSegment(const zefVector4& a0, const zefVector4& b0) {
    m_first.SetVertex(0, ToKit(a0));
    m_first.SetVertex(1, ToKit(b0));
    m_second.SetVertex(2, ToKit(b0));
}

void SweptSegmentProbe::SetEndSegment(const zefVector4& a1, const zefVector4& b1) {
    m_second.SetVertex(0, ToKit(a1));
    m_second.SetVertex(1, ToKit(b1));
    m_first.SetVertex(2, ToKit(a1));
}

void SweptSegmentProbe::IgnoreEntity(Entity* entity) {
    if (!IsIgnored(entity))
        m_ignoredEntities.PushBack(entity);
}

bool SweptSegmentProbe::IsIgnored(const Entity* entity) const {
    for (Entity* e : m_ignoredEntities)
        if (e == entity)
            return true;
    return false;
}

void SweptSegmentProbe::Sweep(World* world) {
    m_bestFraction = kNoContact;
    m_bestComponent = nullptr;

    const PhysKit::Vector4& a0k = m_first.GetVertex(0);
    const PhysKit::Vector4& b0k = m_first.GetVertex(1);
    const PhysKit::Vector4& a1k = m_second.GetVertex(0);
    const PhysKit::Vector4& b1k = m_second.GetVertex(1);
    PhysKit::DisplayLine(a0k, b0k, kStartColour, 0);
    PhysKit::DisplayLine(a1k, b1k, kEndColour, 0);

    const zefVector4 a0 = zefVector4::Set3(a0k.x, a0k.y, a0k.z);
    const zefVector4 b0 = zefVector4::Set3(b0k.x, b0k.y, b0k.z);
    const zefVector4 a1 = zefVector4::Set3(a1k.x, a1k.y, a1k.z);
    const zefVector4 b1 = zefVector4::Set3(b1k.x, b1k.y, b1k.z);
    const float moved = zefVector4::Sub(a0, a1).LengthSquared3() + zefVector4::Sub(b0, b1).LengthSquared3();
    if (moved < kMinMovement)
        return;
    if (m_swept == nullptr || world == nullptr || world->GetPhysicWorld() == nullptr)
        return;

    PhysKit::World* kitWorld = world->GetPhysicWorld()->GetKitWorld();
    const PhysKit::Transform identity = PhysKit::Transform::Identity();
    PhysKit::Collidable collidable;
    collidable.m_shape = m_swept;
    collidable.m_motion = &identity;
    collidable.m_broadPhaseType = 0;
    collidable.SetOwner(&collidable);
    collidable.m_collisionFilterInfo = m_filter.GetWord();

    PhysKit::AllCdPointCollector collector;
    kitWorld->getClosestPoints(collidable, *kitWorld->getCollisionInput(), collector);

    const PhysKit::RootCdPoint* points = collector.GetHits();
    for (uint32_t i = 0; i < collector.GetNumHits(); ++i) {
        const PhysKit::RootCdPoint& point = points[i];
        if (!(point.GetDistance() <= 0.0f))
            continue;
        const zefVector4 p = zefVector4::Set3(point.m_position.x, point.m_position.y, point.m_position.z);
        zefVector4 onStart, onEnd;
        Math::ClosestPointOnSegment(&onStart, p, a0, b0);
        Math::ClosestPointOnSegment(&onEnd, p, a1, b1);
        const float d0 = Distance3(p, onStart);
        const float d1 = Distance3(p, onEnd);

        const auto* touched = static_cast<const PhysKit::WorldObject*>(point.m_rootCollidableB->GetOwner());
        Component* component = static_cast<Component*>(touched->GetUserData());
        if (component == nullptr || IsIgnored(component->GetOwner()))
            continue;
        // Both distances 0 only when the point lies on both segments: the start counts.
        const double sum = double(d0) + double(d1);
        const float f = sum > 0.0 ? float(double(d0) / sum) : 0.0f;
        if (m_bestFraction > f) {
            m_bestFraction = f;
            m_bestPoint = p;
            m_bestComponent = component;
            m_bestBodyIndex = int32_t(touched->GetProperty(PhysicComponent::kBodyIndexProperty) & 0xFFFFu);
            m_bestShapeKey = point.m_shapeKeyB == PhysKit::kInvalidShapeKey ? 0 : point.m_shapeKeyB;
        }
    }

    if (m_bestFraction <= 1.0f) {
        const PhysKit::Vector4 from = ToKit(m_bestPoint);
        const PhysKit::Vector4 to{m_bestPoint.x, m_bestPoint.y, m_bestPoint.z + 10.0f, m_bestPoint.w};
        PhysKit::DisplayLine(from, to, kContactColour, 0);
    }
}

void SweptSegmentProbe::FillHitRecord(ImpactRecord* record) const {
    record->position = m_bestPoint;
    record->direction = zefVector4::Set(0.0f, 0.0f, 1.0f, 0.0f);
    record->magnitude = 0.0f;
    record->packedKey = (uint32_t(m_bestBodyIndex) << 16) | uint32_t(m_bestShapeKey);
}
