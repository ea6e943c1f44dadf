#pragma once
// The plain listener list of mission objects: state changes are reported to
// each listener by a direct call, without events.

#include "kestle/containers/smallarray.h"

#include <cstdint>

class MissionListenable;

class MissionStateListener {
public:
    virtual ~MissionStateListener() = default;
    virtual void OnStateChanged(MissionListenable* source, int32_t oldState, int32_t newState) = 0;
};

class MissionListenable {
public:
    // Registers the mission manager's listener when there is a manager.
    MissionListenable();
    MissionListenable(const MissionListenable&) = delete;
    MissionListenable& operator=(const MissionListenable&) = delete;
    virtual ~MissionListenable();

    // Supplied by the embedding class.
    virtual int32_t GetMissionState() const = 0;
    virtual const char* GetMissionName() const = 0;

    // Null is ignored; a listener is listed once.
    void AddListener(MissionStateListener* listener);
    // Null or absent does nothing; the last listener takes the place of the removed one.
    void RemoveListener(MissionStateListener* listener);
    // Calls each listener, in list order, over the count read once at the start.
    void NotifyStateChanged(MissionListenable* source, int32_t oldState, int32_t newState);
    uint32_t GetListenerCount() const { return m_listeners.GetSize(); }

private:
    SmallArray<MissionStateListener*> m_listeners;
};
