#pragma once
// The component that keeps an entity's constraints. Breaking a constraint changes the
// kit world, so callers hold the physics world's write lock around Break.

#include "engine/component/component.h"
#include "kestle/containers/smallarray.h"

class World;

class Constraint {
public:
    virtual ~Constraint() = default;
    virtual void Break(World* world) = 0;
};

class ConstraintComponent : public Component {
    KV_REFLECTED_CLASS(ConstraintComponent)

public:
    ConstraintComponent() = default;

    // Constraints are not owned.
    const SmallArray<Constraint*>& GetConstraints() const { return m_constraints; }
    bool AddConstraint(Constraint* constraint) {
        const uint32_t size = m_constraints.GetSize();
        return m_constraints.PushBack(constraint) != size;
    }

private:
    SmallArray<Constraint*> m_constraints;
};
