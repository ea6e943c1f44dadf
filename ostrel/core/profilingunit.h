#pragma once
// Accumulates the durations in microseconds of one recurring piece of work (count, total,
// minimum, maximum, last, mean, variance), such as the scheduler's "JobProcessing". Units
// live in one process-wide list under its lock; a unit is fed only by the owner of the
// measured work, without a lock.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"
#include "ostrel/core/time.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class ProfilingUnit : public RootObject {
public:
    ProfilingUnit(const char* name, uint32_t reportPeriod, const char* text);
    ~ProfilingUnit() override;
    ProfilingUnit(const ProfilingUnit&) = delete;
    ProfilingUnit& operator=(const ProfilingUnit&) = delete;

    void AddSample(uint64_t microseconds);
    void Report();
    void Clear();
    uint64_t GetMean() const;
    // -1 below two samples.
    double GetVariance() const;
    uint32_t GetSampleCount() const { return m_count; }
    uint64_t GetTotal() const { return m_total; }
    uint64_t GetMinimum() const { return m_minimum; }
    uint64_t GetMaximum() const { return m_maximum; }
    uint64_t GetLast() const { return m_last; }
    uint32_t GetId() const { return m_id; }
    const String& GetName() const { return m_name; }
    void SetReportOnChange(bool on) { m_reportOnChange = on; }

    static ProfilingUnit* Find(uint32_t id);
    static ProfilingUnit* Find(const char* name);
    static void ResetAll();
    static void GetAllIds(std::list<uint32_t>& ids);

private:
    friend struct UnitRegistry;
    ProfilingUnit* m_next = nullptr;
    ProfilingUnit* m_previous = nullptr;
    uint64_t m_sumOfSquares = 0;
    uint64_t m_total = 0;
    uint64_t m_minimum = ~uint64_t(0);
    uint64_t m_maximum = 0;
    uint64_t m_last = 0;
    Time m_start;
    uint32_t m_count = 0;
    uint32_t m_reportPeriod;
    String m_name;
    String m_text;
    bool m_reportOnChange = false;
    uint16_t m_periodIndex = 0;
    uint32_t m_id = 0;
};

} // namespace Ostrel
