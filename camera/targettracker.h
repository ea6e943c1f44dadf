#pragma once
// Camera targets: a tracker follows a target object; a wrapper holds a tracker
// by handle or by pointer; a target event monitor watches its target for an
// event and reports whether it has been triggered.

#include "engine/object/handle.h"
#include "engine/object/managedobject.h"

class TargetTracker : public ManagedObject {
    KV_REFLECTED_CLASS(TargetTracker)

public:
    Object* Clone(Object* destination) const override;
    // The target object named by the tracker's provider; null when none.
    virtual ManagedObject* GetTarget() const { return m_target.Get(); }
    void SetTarget(ManagedObject* target) { m_target = target ? Handle(target) : Handle(); }

private:
    Handle m_target;
};

class TargetTrackerWrapper {
public:
    TargetTrackerWrapper() = default;
    TargetTrackerWrapper(const TargetTrackerWrapper& other) = default;
    TargetTrackerWrapper& operator=(const TargetTrackerWrapper& other) = default;
    ~TargetTrackerWrapper() = default;

    void SetByHandle(TargetTracker* tracker) {
        m_handle = tracker ? Handle(tracker) : Handle();
        m_pointer = nullptr;
    }
    void SetByPointer(TargetTracker* tracker) {
        m_pointer = tracker;
        m_handle.Release();
    }
    // The tracker, or null when its handle no longer resolves.
    TargetTracker* GetTracker() const {
        return m_pointer ? m_pointer : static_cast<TargetTracker*>(m_handle.Get());
    }
    void CloneInto(TargetTrackerWrapper* copy) const { *copy = *this; }
    void Detach() {
        m_handle.Release();
        m_pointer = nullptr;
    }

private:
    Handle m_handle;
    TargetTracker* m_pointer = nullptr;
};

class TargetEventMonitor : public ManagedObject {
    KV_REFLECTED_CLASS(TargetEventMonitor)

public:
    Object* Clone(Object* destination) const override;
    virtual bool IsTriggered() const { return m_triggered; }
    virtual void SetTarget(ManagedObject* target) { m_target = target ? Handle(target) : Handle(); }
    // Set by the monitor's watching code when its event is seen.
    void SetTriggered(bool triggered) { m_triggered = triggered; }
    ManagedObject* GetTarget() const { return m_target.Get(); }

private:
    Handle m_target;
    bool m_triggered = false;
};
