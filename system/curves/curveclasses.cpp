#include "system/curves/curveclasses.h"

#include "camera/cameramodifier.h"
#include "camera/cameratrajectory.h"
#include "camera/dampingmethod.h"
#include "engine/world/worldclasses.h"
#include "game/missions/clip.h"
#include "system/curves/timepoint.h"
#include "system/curves/trajectory.h"
#include "system/curves/trajectoryimpl.h"
#include "system/curves/trajectorymodifier.h"
#include "system/curves/trajectorypoint.h"

namespace Curves {

void RegisterBaseClasses() {
    Engine::RegisterWorldClasses();
    Clip::RegisterClass();
    DampingMethod::RegisterClass();
    SpringDampingMethod::RegisterClass();
    CameraModifier::RegisterClass();
}

void RegisterClasses() {
    TrajectoryImpl::RegisterEnums();
    TrajectoryImpl::RegisterClass();
    TrajectoryPoint::RegisterClass();
    TimePoint::RegisterClass();
    Trajectory::RegisterClass();
    CameraTrajectory::RegisterClass();
    TrackedObjectRemovedEvent::RegisterClass();
    TrajectoryModifier::RegisterClass();
}

} // namespace Curves
