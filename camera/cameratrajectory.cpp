#include "camera/cameratrajectory.h"

#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor CameraTrajectory::s_classDescriptor =
    Engine::DescribeClass<CameraTrajectory>("CameraTrajectory", Trajectory::kClassID);

void CameraTrajectory::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* CameraTrajectory::Clone(Object* destination) const {
    CameraTrajectory* copy = destination
                                 ? static_cast<CameraTrajectory*>(destination)
                                 : static_cast<CameraTrajectory*>(Engine::CreateInstance<CameraTrajectory>(0, nullptr));
    if (copy)
        CopyTrajectoryPart(copy);
    return copy;
}

bool CameraTrajectory::GetSettingsAt(float, CameraTrajectorySettings*, zefVector4*, zefVector4*) const {
    return false;
}
