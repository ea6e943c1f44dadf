#include "camera/targettracker.h"

#include "camera/cameraactivator.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor CameraActivator::s_classDescriptor = [] {
    ClassDescriptor d = Engine::DescribeClass<ManagedObject>("CameraActivator", ManagedObject::kClassID,
                                                             ClassDescriptor::kAbstract);
    d.classID = CameraActivator::kClassID;
    d.objectSize = uint32_t(sizeof(CameraActivator));
    return d;
}();
void CameraActivator::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor TargetTracker::s_classDescriptor =
    Engine::DescribeClass<TargetTracker>("TargetTracker", ManagedObject::kClassID);
void TargetTracker::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

constinit ClassDescriptor TargetEventMonitor::s_classDescriptor =
    Engine::DescribeClass<TargetEventMonitor>("TargetEventMonitor", ManagedObject::kClassID);
void TargetEventMonitor::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

Object* TargetTracker::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<TargetTracker*>(destination)
                             : static_cast<TargetTracker*>(Engine::CreateInstance<TargetTracker>(0, nullptr));
    if (copy) {
        ManagedObject::Clone(copy);
        copy->m_target = m_target;
    }
    return copy;
}

Object* TargetEventMonitor::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<TargetEventMonitor*>(destination)
                             : static_cast<TargetEventMonitor*>(Engine::CreateInstance<TargetEventMonitor>(0, nullptr));
    if (copy) {
        ManagedObject::Clone(copy);
        copy->m_target = m_target;
        copy->m_triggered = m_triggered;
    }
    return copy;
}
