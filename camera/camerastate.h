#pragma once
// The per-frame working record of a camera that its modifiers read and write.

#include "system/math/quaternion.h"
#include "system/math/vector4.h"

class Trajectory;

// The five values a camera trajectory gives for a parameter.
struct CameraTrajectorySettings {
    float values[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

struct CameraState {
    zefVector4 Position = zefVector4::Zero();
    zefQuaternion Orientation = zefQuaternion::Identity();
    zefVector4 Target = zefVector4::Zero();
    // Unit direction from the target to the camera, zero when they meet.
    zefVector4 TargetToCamera = zefVector4::Zero();
    // The camera's trajectory component; may be null.
    Trajectory* TrajectoryComponent = nullptr;
    // Arc fraction on the trajectory.
    float TrajectoryParameter = 0.0f;
    float PathLength = -1.0f;
    CameraTrajectorySettings Settings;
};
