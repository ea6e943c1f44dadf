#pragma once
// The base of camera modifiers: each camera update runs Apply on the camera's
// state, in the camera's list order.

#include "engine/object/managedobject.h"
#include "kestle/containers/smallarray.h"

#include <cstdint>

struct CameraState;

class CameraModifier : public ManagedObject {
    KV_REFLECTED_CLASS(CameraModifier)

public:
    CameraModifier() = default;
    Object* Clone(Object* destination) const override;
    // The modifier part: the Enabled byte.
    void LoadBinary(BinaryReadStream* stream) override;

    virtual void Prepare() {}
    // Every concrete modifier states both (the class is registered as abstract).
    virtual void Apply(CameraState*) {}
    // The camera (re)activates the modifier.
    virtual void Activate(uintptr_t) {}
    virtual void Finish(SmallArray<uint32_t>*) {}

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

protected:
    void CopyModifierPart(CameraModifier* copy) const;

private:
    bool m_enabled = true;
};
