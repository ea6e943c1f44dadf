#pragma once
// A pad effect that finishes when its timer runs out.

#include "app/input/padeffect.h"
#include "engine/statechart/timer.h"

class TimedPadEffect : public PadEffect {
public:
    explicit TimedPadEffect(Pad* pad) : PadEffect(pad) {}
    void Update() override;

    Timer& GetTimer() { return m_timer; }
    const Timer& GetTimer() const { return m_timer; }

protected:
    Timer m_timer;
};
