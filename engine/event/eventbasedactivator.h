#pragma once
// A camera activator that is active once its event monitor has seen its target.

#include "camera/cameraactivator.h"
#include "camera/targettracker.h"

class EventBasedActivator : public CameraActivator {
    KV_REFLECTED_CLASS(EventBasedActivator)

public:
    EventBasedActivator() = default;
    EventBasedActivator(const EventBasedActivator&) = delete;
    EventBasedActivator& operator=(const EventBasedActivator&) = delete;
    ~EventBasedActivator() override;
    // The activator part, the monitor (an object pointer), then the tracker wrapper's handle.
    void LoadBinary(BinaryReadStream* stream) override;
    Object* Clone(Object* destination) const override;
    void Detach() override;

    // False without a monitor, else the monitor's triggered state.
    bool IsActive() const override;
    // Hands the monitor the wrapped tracker's current target.
    void PostLoad();

    TargetEventMonitor* EventMonitor = nullptr;  // owned
    TargetTrackerWrapper EventTarget;
};
