#pragma once
// Which collision shapes lie within reach of one probe shape placed at a transform.
// Keep it on the stack or as a member: the ignore list has room for 4 entities and a
// run allocates nothing unless more are ignored. One thread at a time per query; runs
// on different threads may overlap (the world lock is only read).

#include "engine/physic/collisionfilterinfo.h"
#include "kestle/containers/smallarray.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

#include <cstdint>

class AllCdPointCollector;
class Entity;
class ObjectShape;
class PhysicWorkspace;
class World;
namespace PhysKit {
class Shape;
}

// Hands out a kit shape that the caller built itself.
class KitShapeProvider {
public:
    virtual const PhysKit::Shape* GetKitShape() const = 0;

protected:
    ~KitShapeProvider() = default;
};

class ClosestPointsQuery {
public:
    static constexpr uint32_t kInlineIgnored = 4;

    ClosestPointsQuery();
    ~ClosestPointsQuery();
    ClosestPointsQuery(const ClosestPointsQuery&) = delete;
    ClosestPointsQuery& operator=(const ClosestPointsQuery&) = delete;

    // The shape must outlive every run.
    void SetShape(const ObjectShape* shape);
    void SetShapeFromProvider(const KitShapeProvider& provider);
    void SetKitShape(const PhysKit::Shape* shape) { m_shape = shape; }
    const PhysKit::Shape* GetShape() const { return m_shape; }

    // The translation row; the rotation rows stay.
    void SetPosition(const zefVector4& position);
    // The rotation rows; the translation row stays.
    void SetRotation(const zefQuaternion& rotation);
    void SetTransform(const zefMatrix44& transform);
    // w forced to 0 in the rotation rows and to 1 in the translation row.
    zefMatrix44* GetTransform(zefMatrix44* out) const;

    // Null: query the world. The workspace must outlive every run.
    void SetWorkspace(PhysicWorkspace* workspace) { m_workspace = workspace; }
    CollisionFilterInfo* GetFilter() { return &m_filter; }
    // Ignored entities belong to the caller.
    SmallArray<Entity*>* GetIgnoredEntities() { return &m_ignoredEntities; }

    // Runs the query into the collector (reset first); true when it holds a hit.
    bool GetClosestPoints(World* world, AllCdPointCollector* collector);

    uint8_t m_acceptPenetrating = 1;
    uint8_t m_acceptSeparated = 0;
    uint8_t m_refineNormal = 0;

private:
    PhysicWorkspace* m_workspace = nullptr;
    CollisionFilterInfo m_filter;
    SmallArray<Entity*> m_ignoredEntities;
    Entity* m_inlineIgnored[kInlineIgnored] = {};
    const PhysKit::Shape* m_shape = nullptr;
    zefMatrix44 m_transform;
};
