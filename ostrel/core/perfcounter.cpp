#include "ostrel/core/perfcounter.h"

namespace Ostrel {

PerfCounter::PerfCounter(const char* name, const Time& start, bool isStatic, bool enabled, const char* text)
    : m_name(name), m_text(text), m_start(start), m_static(isStatic), m_enabled(enabled) {}

void PerfCounter::Add(int32_t value, const Time& time) {
    ScopedCS hold(m_lock);
    m_total += value;
    m_lastUpdate = time;
}

int32_t PerfCounter::GetTotal(const Time& time) {
    ScopedCS hold(m_lock);
    m_lastUpdate = time;
    return m_total;
}

} // namespace Ostrel
