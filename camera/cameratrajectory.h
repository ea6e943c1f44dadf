#pragma once
// A trajectory for cameras: besides positions it gives, at a parameter, the
// five settings values of the camera state and optionally a target.

#include "camera/camerastate.h"
#include "system/curves/trajectory.h"

class alignas(16) CameraTrajectory : public Trajectory {
    KV_REFLECTED_CLASS(CameraTrajectory)

public:
    Object* Clone(Object* destination) const override;
    // Fills the settings; true when it has a target, given as the sum of the two vectors.
    virtual bool GetSettingsAt(float param, CameraTrajectorySettings* settings, zefVector4* targetA,
                               zefVector4* targetB) const;
};
