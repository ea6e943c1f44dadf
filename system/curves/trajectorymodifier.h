#pragma once
// The camera modifier that places the camera on its trajectory at the camera's
// trajectory parameter and orients it by one of five rules; target-based rules
// smooth the target with a critically damped spring.

#include "camera/cameramodifier.h"
#include "camera/dampingmethod.h"
#include "engine/object/propertydescriptor.h"
#include "system/curves/dampedvector.h"

class alignas(16) TrajectoryModifier : public CameraModifier {
    KV_REFLECTED_CLASS(TrajectoryModifier)

public:
    enum OrientationType : int32_t {
        OT_UsePointsOrientations = 0,
        OT_OrientTowardsTarget = 1,
        OT_UsePointsTangents = 2,
        OT_OrientTowardsSplineOffset = 3,
        OT_UsePointsOrientationsAndTarget = 4,
    };
    static const EnumDescriptor kOrientationTypeEnum;

    TrajectoryModifier();
    Object* Clone(Object* destination) const override;
    void LoadBinary(BinaryReadStream* stream) override;
    void Detach() override;

    void Apply(CameraState* state) override;
    // Binds the damped target to TargetDampingMethod; the next target rule snaps.
    void Activate(uintptr_t argument) override;

    void SetOrientationType(int32_t type);
    int32_t GetOrientationType() const { return m_orientationType; }
    SpringDampingMethod& GetTargetDampingMethod() { return m_targetDampingMethod; }
    void SetOrientationPositionOffset(float offset) { m_orientationPositionOffset = offset; }
    float GetOrientationPositionOffset() const { return m_orientationPositionOffset; }
    void SetOrientationTargetBlend(float blend) { m_orientationTargetBlend = blend; }
    float GetOrientationTargetBlend() const { return m_orientationTargetBlend; }
    void SetUsePointsUpVector(bool use) { m_usePointsUpVector = use; }
    bool GetUsePointsUpVector() const { return m_usePointsUpVector; }
    const CriticallyDampedVector& GetDampedTarget() const { return m_dampedTarget; }
    bool NeedsReset() const { return m_needsReset; }

private:
    static PropertyDescriptor s_properties[5];

    int32_t m_orientationType = OT_UsePointsOrientations;
    SpringDampingMethod m_targetDampingMethod;
    float m_orientationPositionOffset = 0.0f;
    float m_orientationTargetBlend = 0.0f;
    bool m_usePointsUpVector = false;
    CriticallyDampedVector m_dampedTarget;
    bool m_needsReset = true;
};
