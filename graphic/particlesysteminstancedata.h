#pragma once
// The graphic side of one playing particle system. The world pipeline runs its
// shadow test once per frame while the graphic command manager's particle lock is held.

class ParticleSystemInstanceData {
public:
    virtual ~ParticleSystemInstanceData() = default;
    virtual void DoShadowTest() {}
};
