#pragma once
// The base of scene clips, as far as time points see it: two time-point
// members and the three operations a time point calls.

#include "engine/object/managedobject.h"

#include <cstdint>

class TimePoint;

class Clip : public ManagedObject {
    KV_REFLECTED_CLASS(Clip)

public:
    Clip() = default;
    ~Clip() override;
    Object* Clone(Object* destination) const override;

    // Starts the clip when it is the first time point, clears the waiting flag
    // when it is the second.
    virtual void OnTimePointReached(TimePoint* timePoint);
    // For each member equal to the time point: RemoveListener, then clears it.
    virtual void StopListening(TimePoint* timePoint);
    // How many of the two members equal the time point.
    virtual uint32_t CountTimePointReferences(const TimePoint* timePoint) const;

    TimePoint* GetStartTimePoint() const { return m_startTimePoint; }
    TimePoint* GetEndTimePoint() const { return m_endTimePoint; }
    // Registers the clip with the time point (and leaves the old one).
    void SetStartTimePoint(TimePoint* timePoint);
    void SetEndTimePoint(TimePoint* timePoint);

    bool IsStarted() const { return m_started; }
    bool IsWaitingForEnd() const { return m_waitingForEnd; }

private:
    TimePoint* m_startTimePoint = nullptr;
    TimePoint* m_endTimePoint = nullptr;
    bool m_started = false;
    bool m_waitingForEnd = true;
};
