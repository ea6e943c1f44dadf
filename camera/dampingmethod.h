#pragma once
// Settings objects of the camera damping: a damping method's first parameter
// is what a spring damper reads as its angular frequency.

#include "engine/object/managedobject.h"
#include "engine/object/propertydescriptor.h"

class DampingMethod : public ManagedObject {
    KV_REFLECTED_CLASS(DampingMethod)

public:
    Object* Clone(Object* destination) const override;
    // Every concrete method states it (the class is registered as abstract).
    virtual float GetFirstParameter() const { return 0.0f; }

protected:
    void CopyDampingPart(DampingMethod* copy) const { ManagedObject::Clone(copy); }
};

class SpringDampingMethod : public DampingMethod {
    KV_REFLECTED_CLASS(SpringDampingMethod)

public:
    static constexpr float kDefaultDampingFactor = 15.0f;

    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;
    float GetFirstParameter() const override { return m_dampingFactor; }
    float GetDampingFactor() const { return m_dampingFactor; }
    void SetDampingFactor(float factor) { m_dampingFactor = factor; }

private:
    static PropertyDescriptor s_properties[1];

    float m_dampingFactor = kDefaultDampingFactor;
};
