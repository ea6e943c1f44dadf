#include "engine/event/eventbasedactivator.h"

#include "engine/fastload/binarystream.h"
#include "engine/object/classfactory.h"
#include "engine/object/classmanager.h"

constinit ClassDescriptor EventBasedActivator::s_classDescriptor =
    Engine::DescribeClass<EventBasedActivator>("EventBasedActivator", CameraActivator::kClassID);
void EventBasedActivator::RegisterClass() { ClassManager::RegisterClass(&s_classDescriptor); }

EventBasedActivator::~EventBasedActivator() { Object::Delete(EventMonitor); }

void EventBasedActivator::LoadBinary(BinaryReadStream* readStream) {
    auto* stream = static_cast<BinaryStream*>(readStream);
    CameraActivator::LoadBinary(stream);
    ManagedObject* loaded = EventMonitor;
    if (!stream->ReadObjectPtr(&loaded))
        return;
    // Anything but a monitor in the monitor slot is corrupt data.
    if (loaded && !loaded->IsKindOfID(TargetEventMonitor::kClassID)) {
        if (loaded != EventMonitor)
            Object::Delete(loaded);
        stream->MarkFailed();
        return;
    }
    EventMonitor = static_cast<TargetEventMonitor*>(loaded);
    Handle tracker;
    if (!stream->ReadHandle(&tracker))
        return;
    auto* resolved = static_cast<TargetTracker*>(tracker.Get());
    if (resolved && resolved->IsKindOfID(TargetTracker::kClassID))
        EventTarget.SetByHandle(resolved);
    PostLoad();
}

void EventBasedActivator::PostLoad() {
    if (!EventMonitor)
        return;
    TargetTracker* tracker = EventTarget.GetTracker();
    EventMonitor->SetTarget(tracker ? tracker->GetTarget() : nullptr);
}

Object* EventBasedActivator::Clone(Object* destination) const {
    auto* copy = destination ? static_cast<EventBasedActivator*>(destination)
                             : static_cast<EventBasedActivator*>(Engine::CreateInstance<EventBasedActivator>(0, nullptr));
    if (!copy)
        return nullptr;
    CopyActivatorPart(copy);
    Object::Delete(copy->EventMonitor);
    copy->EventMonitor = EventMonitor ? static_cast<TargetEventMonitor*>(EventMonitor->Clone(nullptr)) : nullptr;
    EventTarget.CloneInto(&copy->EventTarget);
    copy->PostLoad();
    return copy;
}

void EventBasedActivator::Detach() { EventTarget.Detach(); }

bool EventBasedActivator::IsActive() const { return EventMonitor && EventMonitor->IsTriggered(); }
