#pragma once
// The component that poses an entity's skeleton. The world pipeline runs its update
// (with the flag set for the normal and ragdoll passes, clear for the interaction
// pass) and its four post-update steps in order.

#include "engine/component/component.h"

class SkeletonComponent : public Component {
    KV_REFLECTED_CLASS(SkeletonComponent)

public:
    SkeletonComponent() = default;

    virtual void Update(bool full);
    void UpdateFull() { Update(true); }
    void UpdateInteraction() { Update(false); }
    virtual void PostUpdate1() {}
    virtual void PostUpdate2() {}
    virtual void PostUpdate3() {}
    virtual void PostUpdate4() {}
};
