#pragma once
// A component that only holds one curve; it has no behaviour of its own and
// its binary form carries the component part only.

#include "engine/component/component.h"
#include "engine/object/propertydescriptor.h"
#include "system/curves/splinecurve.h"

class alignas(16) SplineTestComponent : public Component {
    KV_REFLECTED_CLASS_ID(SplineTestComponent, 0x872e6ccdu)

public:
    static constexpr uint32_t kClassFlags = ClassDescriptor::kToolClass;

    SplineTestComponent() = default;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    SplineCurve& GetCurve() { return m_curve; }
    const SplineCurve& GetCurve() const { return m_curve; }

    static PropertyDescriptor s_properties[1];

private:
    SplineCurve m_curve;
};
