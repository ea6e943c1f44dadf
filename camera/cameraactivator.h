#pragma once
// The base of camera activators: an activator says whether its camera should be active.

#include "engine/object/managedobject.h"

class CameraActivator : public ManagedObject {
    KV_REFLECTED_CLASS(CameraActivator)

public:
    CameraActivator() = default;
    void LoadBinary(BinaryReadStream*) override {}
    virtual bool IsActive() const = 0;

protected:
    void CopyActivatorPart(CameraActivator* copy) const { ManagedObject::Clone(copy); }
};
