#pragma once
// A named gauge of a quantity that goes up and down: its current value and the highest
// and lowest values since the last reset.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"

#include <cstdint>

namespace Ostrel {

class WaterMark : public RootObject {
public:
    // A watermark made without the started flag starts at its first update.
    WaterMark(const char* name, bool started, uint32_t period, const char* description);

    void Set(uint32_t value);
    void Add(uint32_t delta);
    void Subtract(uint32_t delta);
    void Start(uint32_t value);
    void Reset();

    uint32_t GetCurrent() const { return m_current; }
    uint32_t GetHigh() const { return m_high; }
    uint32_t GetLow() const { return m_low; }
    bool IsStarted() const { return m_started; }
    uint32_t GetPeriod() const { return m_period; }
    const String& GetName() const { return m_name; }
    const String& GetDescription() const { return m_description; }

private:
    bool m_started;
    uint32_t m_current = 0;
    uint32_t m_high = 0;
    uint32_t m_low = 0;
    String m_name;
    String m_description;
    uint32_t m_lastUpdate = 0;
    uint32_t m_period;
    float m_average = 0.0f;
    float m_totalWeight = 1.0f;
};

} // namespace Ostrel
