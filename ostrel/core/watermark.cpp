#include "ostrel/core/watermark.h"

#include "ostrel/core/time.h"

namespace Ostrel {

WaterMark::WaterMark(const char* name, bool started, uint32_t period, const char* description)
    : m_started(started), m_name(name), m_description(description), m_period(period) {
    Reset();
}

void WaterMark::Set(uint32_t value) {
    m_current = value;
    if (!m_started) {
        m_started = true;
        Reset();
        return;
    }
    if (value > m_high)
        m_high = value;
    if (value < m_low)
        m_low = value;
}

void WaterMark::Add(uint32_t delta) {
    m_current += delta;
    if (!m_started) {
        m_started = true;
        Reset();
        return;
    }
    if (m_current > m_high)
        m_high = m_current;
}

void WaterMark::Subtract(uint32_t delta) {
    m_current -= delta;
    if (!m_started) {
        m_started = true;
        Reset();
        return;
    }
    if (m_current < m_low)
        m_low = m_current;
}

void WaterMark::Start(uint32_t value) {
    m_started = true;
    m_current = value;
    Reset();
}

void WaterMark::Reset() {
    m_high = m_low = m_current;
    m_average = static_cast<float>(m_current);
    Time now;
    Time::GetTime(now);
    m_lastUpdate = static_cast<uint32_t>(now.GetValue());
    m_totalWeight = 1.0f;
}

} // namespace Ostrel
