#pragma once
// An object placed in a world: a world transform (its own matrix, or its
// hierarchy node's when it has one) that its components read.

#include "engine/managedobject.h"
#include "system/math/matrix44.h"
#include "system/math/quaternion.h"
#include "system/math/vector4.h"

class Hierarchy;

class alignas(16) Entity : public ManagedObject {
    KV_REFLECTED_CLASS(Entity)

public:
    Entity();

    // Through the hierarchy node when there is one.
    const zefMatrix44& GetWorldMatrix() const;
    // Stores the entity's own matrix (the node's when it has one).
    void SetWorldMatrix(const zefMatrix44& matrix);
    // Translation of the world transform, w = 0.
    zefVector4 GetPosition() const;
    zefQuaternion GetRotation() const;

    Hierarchy* GetHierarchy() const { return m_hierarchy; }
    // Not owned.
    void SetHierarchy(Hierarchy* hierarchy) { m_hierarchy = hierarchy; }

private:
    zefMatrix44 m_worldMatrix;
    Hierarchy* m_hierarchy = nullptr;
};
