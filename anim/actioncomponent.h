#pragma once
// The component that plays a character's actions. Each frame it advances its
// path deformer, when it has one, and moves its owner from the deformer's result.

#include "anim/actioncontext.h"
#include "engine/component/component.h"
#include "engine/object/propertydescriptor.h"

#include <cstdint>

class PathDeformer;

class alignas(16) ActionComponent : public Component {
    KV_REFLECTED_CLASS(ActionComponent)

public:
    ActionComponent() = default;
    // Destroys the path deformer it owns.
    ~ActionComponent() override;
    ActionComponent(const ActionComponent&) = delete;
    ActionComponent& operator=(const ActionComponent&) = delete;

    static ClassDescriptor* GetStaticClassInfo() { return &s_classDescriptor; }

    // The steps the world pipeline's action list tasks call; nothing here.
    virtual void UpdateBeginAnimate() {}
    virtual void AdjustTime() {}
    virtual void UpdateDisplacement() {}
    virtual void UpdateSynchedDisplacement() {}
    virtual void UpdateEvents() {}
    virtual void UpdateBones() {}
    virtual void PostUpdate() {}

    // Adds the owner world's frame step (zero without a world or while held) to
    // the deformer's time, updates it and, on success, places the owner at its
    // result. False when nothing moved.
    bool UpdatePathDeformer(float worldTimeStep, bool hasWorld);

    PathDeformer* GetPathDeformer() const { return m_pathDeformer; }
    // Takes ownership; the previous deformer is destroyed.
    void SetPathDeformer(PathDeformer* deformer);
    const ActionContext* GetActionContext() const { return &m_actionContext; }
    bool IsHeld() const { return m_held; }
    void SetHeld(bool held) { m_held = held; }

    static PropertyDescriptor s_properties[1];

private:
    ActionContext m_actionContext;
    PathDeformer* m_pathDeformer = nullptr;
    bool m_held = false;
};

namespace Animation {
// Action, then ActionComponent.
void RegisterActionClasses();
} // namespace Animation
