#pragma once
// Where a moving segment (two end points seen at two moments) first touched anything
// during its move. The swept quad is covered by two kit triangles; the contact kept is
// the one nearest to the earlier segment. Construct and destroy a probe on a thread
// with kit thread memory: its list shape lives there.

#include "engine/physic/collisionfilterinfo.h"
#include "kestle/containers/smallarray.h"
#include "platform/physkit/triangleshape.h"
#include "system/math/vector4.h"

#include <cstdint>

class Component;
class Entity;
class World;
struct ImpactRecord;
namespace PhysKit {
class ListShape;
}

class alignas(16) SweptSegmentProbe {
public:
    // Best fraction while no contact was kept.
    static constexpr float kNoContact = 1.1f;
    // Summed squared movement of both ends below which the segment did not move.
    static constexpr float kMinMovement = 0.0005f;
    static constexpr uint32_t kStartColour = 0xFFFFFF00u;
    static constexpr uint32_t kEndColour = 0xFFFF0000u;
    static constexpr uint32_t kContactColour = 0xFFFFFFFFu;

    SweptSegmentProbe();
    ~SweptSegmentProbe();
    SweptSegmentProbe(const SweptSegmentProbe&) = delete;
    SweptSegmentProbe& operator=(const SweptSegmentProbe&) = delete;

    void SetStartSegment(const zefVector4& a0, const zefVector4& b0);
    void SetEndSegment(const zefVector4& a1, const zefVector4& b1);

    void ClearIgnoredEntities() { m_ignoredEntities.ResetSize(); }
    void IgnoreEntity(Entity* entity);
    bool IsIgnored(const Entity* entity) const;

    // The outcome is in the best members.
    void Sweep(World* world);
    // Position, direction (0, 0, 1), magnitude 0 and packed key; the caller fills the rest.
    void FillHitRecord(ImpactRecord* record) const;

    CollisionFilterInfo* GetFilter() { return &m_filter; }
    const PhysKit::TriangleShape& GetFirstTriangle() const { return m_first; }
    const PhysKit::TriangleShape& GetSecondTriangle() const { return m_second; }
    const PhysKit::ListShape* GetSweptShape() const { return m_swept; }
    float GetBestFraction() const { return m_bestFraction; }
    const zefVector4& GetBestPoint() const { return m_bestPoint; }
    Component* GetBestComponent() const { return m_bestComponent; }
    int32_t GetBestBodyIndex() const { return m_bestBodyIndex; }
    int32_t GetBestShapeKey() const { return m_bestShapeKey; }

private:
    PhysKit::TriangleShape m_first;
    PhysKit::TriangleShape m_second;
    PhysKit::ListShape* m_swept = nullptr;
    CollisionFilterInfo m_filter;
    float m_bestFraction = -1.0f;
    zefVector4 m_bestPoint = zefVector4::Zero();
    Component* m_bestComponent = nullptr;
    int32_t m_bestBodyIndex = 0;
    int32_t m_bestShapeKey = 0;
    SmallArray<Entity*> m_ignoredEntities;
};
