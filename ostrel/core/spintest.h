#pragma once
// The bounded polling wait of the middleware: while (!condition && spin.Step(...)) {}.
// It sleeps a little per step, reports long waits, and ends (or warns) at its time-out.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class SpinTest : public RootObject {
public:
    enum Behaviour : uint16_t { kWarn = 1, kRaise = 2 };
    static constexpr uint32_t kReportPeriod = 1000;

    SpinTest(uint32_t sleepInterval, uint32_t timeout);

    void MakeRaising() { m_behaviour = kRaise; }
    void MakeWarning() { m_behaviour = kWarn; }

    // True while the caller should keep waiting.
    bool Step(const char* file, int line, const char* condition);
    // Time::kInfinite without a time-out, else what is left (0 once reached).
    uint32_t GetRemainingTime();
    bool HasTimedOut() const { return m_timedOut; }
    uint32_t GetElapsed() const { return m_elapsed; }

private:
    void UpdateElapsed();

    uint16_t m_behaviour = kWarn;
    uint32_t m_timeout;
    Time m_start;
    uint32_t m_elapsed = 0;
    uint32_t m_sleepInterval;
    uint32_t m_reportPeriod = kReportPeriod;
    uint32_t m_traceMask;
    bool m_timedOut = false;
};

} // namespace Ostrel
