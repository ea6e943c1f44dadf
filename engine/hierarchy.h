#pragma once
// An entity's transform node: when an entity has one, its world transform is
// the node's matrix.

#include "system/math/matrix44.h"

class Hierarchy {
public:
    Hierarchy() : m_worldMatrix(*zefMatrix44::Identity()) {}
    const zefMatrix44& GetWorldMatrix() const { return m_worldMatrix; }
    void SetWorldMatrix(const zefMatrix44& matrix) { m_worldMatrix = matrix; }

private:
    zefMatrix44 m_worldMatrix;
};
