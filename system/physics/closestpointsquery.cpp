#include "system/physics/closestpointsquery.h"

#include "engine/world/entity.h"
#include "engine/physic/hitlistpointcollector.h"
#include "engine/physic/objectshape.h"
#include "engine/physic/physicworkspace.h"
#include "engine/physic/physicworld.h"
#include "engine/world/world.h"
#include "platform/physkit/collidable.h"
#include "platform/physkit/kitmath.h"
#include "platform/physkit/world.h"

#include <cstring>

namespace {

PhysKit::Transform ToKit(const zefMatrix44& m) {
    PhysKit::Transform t;
    static_assert(sizeof(t) == sizeof(m));
    std::memcpy(&t, &m, sizeof(t));
    return t;
}

// Releases the read hold however the query leaves (a kit call may unwind).
class ReadHold {
public:
    explicit ReadHold(Kestle::ReadWriteLock* lock) : m_lock(lock) { m_lock->AcquireRead(); }
    ~ReadHold() { m_lock->ReleaseRead(); }
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

private:
    Kestle::ReadWriteLock* m_lock;
};

} // namespace

ClosestPointsQuery::ClosestPointsQuery() : m_transform(*zefMatrix44::Identity()) {
    m_filter.Attach(0, nullptr);
    m_ignoredEntities.SetStorage(m_inlineIgnored, 0, kInlineIgnored, false, true);
}

// The ignore list frees its storage itself once it has grown out of the inline buffer.
ClosestPointsQuery::~ClosestPointsQuery() = default;

void ClosestPointsQuery::SetShape(const ObjectShape* shape) { m_shape = shape->GetKitShape(); }

void ClosestPointsQuery::SetShapeFromProvider(const KitShapeProvider& provider) { m_shape = provider.GetKitShape(); }

void ClosestPointsQuery::SetPosition(const zefVector4& position) { m_transform.row[3].Assign(position); }

void ClosestPointsQuery::SetRotation(const zefQuaternion& rotation) {
    PhysKit::Transform t = ToKit(m_transform);
    const float q[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    t.SetRotation(q);
    for (int r = 0; r < 3; ++r)
        m_transform.row[r] = zefVector4::Set(t.rows[r].x, t.rows[r].y, t.rows[r].z, t.rows[r].w);
}

void ClosestPointsQuery::SetTransform(const zefMatrix44& transform) { zefMatrix44::Copy(&m_transform, transform); }

zefMatrix44* ClosestPointsQuery::GetTransform(zefMatrix44* out) const {
    zefMatrix44::Copy(out, m_transform);
    for (int r = 0; r < 3; ++r)
        out->row[r].w = 0.0f;
    out->row[3].w = 1.0f;
    return out;
}

bool ClosestPointsQuery::GetClosestPoints(World* world, AllCdPointCollector* collector) {
    PhysicWorld* physics = world->GetPhysicWorld();
    SystemGroupPool* pool = physics->GetSystemGroupPool();

    m_filter.SetSystemGroup(pool->Allocate());

    collector->Reset();
    for (Entity* entity : m_ignoredEntities)
        collector->AddIgnoredEntity(entity);
    collector->m_acceptPenetrating = m_acceptPenetrating != 0;
    collector->m_acceptSeparated = m_acceptSeparated != 0;
    collector->m_refineNormal = m_refineNormal != 0;

    const PhysKit::Transform motion = ToKit(m_transform);
    PhysKit::Collidable collidable;
    collidable.m_shape = m_shape;
    collidable.m_shapeKey = PhysKit::kInvalidShapeKey;
    collidable.m_motion = &motion;
    collidable.m_parent = nullptr;
    collidable.m_broadPhaseId = 0;
    collidable.m_broadPhaseType = 0;
    collidable.SetOwner(&collidable);
    collidable.m_quality = PhysKit::Collidable::kQualityInvalid;
    collidable.m_allowedPenetrationDepth = -1.0f;
    collidable.m_collisionFilterInfo = m_filter.GetWord();

    if (m_workspace == nullptr || !m_workspace->GetClosestPoints(collidable, *collector)) {
        PhysKit::World* kitWorld = physics->GetKitWorld();
        ReadHold hold(physics->GetLock());
        kitWorld->getClosestPoints(collidable, *kitWorld->getCollisionInput(), *collector);
    }

    pool->Free(uint16_t(m_filter.GetSystemGroup()));
    return collector->GetHitCount() > 0;
}
