#pragma once
// Collision bodies. A CdBody is one shape at one place: a root collidable, or a child
// body that the kit makes during a query for a sub-shape (its shape key the child's
// index, its parent the body above). A root Collidable also knows its owner (a world
// object, or the collidable itself for a query's temporary probe) through a signed
// byte offset from the collidable.

#include "platform/physkit/kitmath.h"

#include <cstddef>
#include <cstdint>

namespace PhysKit {

class Shape;
class Collidable;

// No shape key: the body is its shape's whole.
inline constexpr int32_t kInvalidShapeKey = -1;

class CdBody {
public:
    const Shape* m_shape = nullptr;
    int32_t m_shapeKey = kInvalidShapeKey;
    const Transform* m_motion = nullptr;
    const CdBody* m_parent = nullptr;

    const CdBody* GetRootBody() const {
        const CdBody* b = this;
        while (b->m_parent != nullptr)
            b = b->m_parent;
        return b;
    }
    // Valid when the root body is a Collidable (roots always are).
    const Collidable* GetRootCollidable() const;
};

class Collidable : public CdBody {
public:
    static constexpr uint8_t kQualityInvalid = 0xFF;

    // The owner as placed by the offset: (const char*)this + m_ownerOffset.
    void* GetOwner() const {
        return const_cast<char*>(reinterpret_cast<const char*>(this)) + m_ownerOffset;
    }
    // owner must contain this collidable or be it.
    void SetOwner(const void* owner) {
        m_ownerOffset = reinterpret_cast<const char*>(owner) - reinterpret_cast<const char*>(this);
    }

    ptrdiff_t m_ownerOffset = 0;
    uint32_t m_broadPhaseId = 0;
    uint8_t m_broadPhaseType = 0;
    uint8_t m_quality = kQualityInvalid;
    float m_allowedPenetrationDepth = -1.0f;
    uint32_t m_collisionFilterInfo = 0;
};

inline const Collidable* CdBody::GetRootCollidable() const { return static_cast<const Collidable*>(GetRootBody()); }

} // namespace PhysKit
