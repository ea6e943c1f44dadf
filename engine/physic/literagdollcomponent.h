#pragma once
// A light ragdoll: a few bodies that follow a character's bones. The world pipeline
// updates it once per frame after the skeletons.

#include "engine/component/component.h"

class LiteRagdollComponent : public Component {
    KV_REFLECTED_CLASS(LiteRagdollComponent)

public:
    LiteRagdollComponent() = default;
    virtual void Update();
};
