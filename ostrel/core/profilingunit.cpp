#include "ostrel/core/profilingunit.h"

#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"

#include <cstring>

namespace Ostrel {

struct UnitRegistry {
    MutexPrimitive lock;
    ProfilingUnit* head = nullptr;
    ProfilingUnit* tail = nullptr;
    uint32_t nextId = 0;

    static UnitRegistry& Get() {
        static UnitRegistry* registry = new UnitRegistry();
        return *registry;
    }
};

namespace {
} // namespace

ProfilingUnit::ProfilingUnit(const char* name, uint32_t reportPeriod, const char* text)
    : m_start(Time::Now()), m_reportPeriod(reportPeriod), m_name(name), m_text(text) {
    UnitRegistry& registry = UnitRegistry::Get();
    ScopedCS hold(registry.lock);
    m_id = registry.nextId++;
    m_previous = registry.tail;
    if (registry.tail != nullptr)
        registry.tail->m_next = this;
    else
        registry.head = this;
    registry.tail = this;
}

ProfilingUnit::~ProfilingUnit() {
    {
        UnitRegistry& registry = UnitRegistry::Get();
        ScopedCS hold(registry.lock);
        if (m_previous != nullptr)
            m_previous->m_next = m_next;
        else
            registry.head = m_next;
        if (m_next != nullptr)
            m_next->m_previous = m_previous;
        else
            registry.tail = m_previous;
    }
    if (m_reportOnChange)
        Report();
}

void ProfilingUnit::Clear() {
    m_sumOfSquares = m_total = m_maximum = m_last = 0;
    m_minimum = ~uint64_t(0);
    m_count = 0;
    m_start = Time::Now();
}

void ProfilingUnit::AddSample(uint64_t v) {
    m_total += v;
    m_sumOfSquares += v * v;
    if (v > m_maximum)
        m_maximum = v;
    if (v < m_minimum)
        m_minimum = v;
    ++m_count;
    m_last = v;
    if (m_reportPeriod != 0) {
        auto index = static_cast<uint16_t>(Time::Now().GetValue() / m_reportPeriod);
        if (index != m_periodIndex) {
            m_periodIndex = index;
            if (m_reportOnChange)
                Report();
        }
    }
}

uint64_t ProfilingUnit::GetMean() const { return m_count == 0 ? 0 : m_total / m_count; }

double ProfilingUnit::GetVariance() const {
    if (m_count < 2)
        return -1.0;
    double mean = static_cast<double>(GetMean());
    return (static_cast<double>(m_sumOfSquares) - mean * mean * m_count) / (m_count - 1);
}

void ProfilingUnit::Report() {
    uint64_t elapsed = Time::Now() - m_start;
    if (m_count == 0 || elapsed == 0)
        return;
    Log::Print(Log::kInfo, "Profiling Unit %s: ", m_name.CStr());
    Log::Print(Log::kInfo, "\tTotal Time : %10d usec (%3.2f percent)", static_cast<int>(m_total),
               static_cast<double>(m_total) / 1000.0 / static_cast<double>(elapsed) * 100.0);
    Log::Print(Log::kInfo, "\tOccurence  : %10d      (%5.1f/sec)", static_cast<int>(m_count),
               static_cast<double>(m_count) / static_cast<double>(elapsed) * 1000.0);
    Log::Print(Log::kInfo, "\tMin Time   : %10d usec", static_cast<int>(m_minimum));
    Log::Print(Log::kInfo, "\tMax Time   : %10d usec", static_cast<int>(m_maximum));
    Log::Print(Log::kInfo, "\tAvg Time   : %10d usec", static_cast<int>(m_total / m_count));
    Log::Print(Log::kInfo, "\tLast Time  : %10d usec", static_cast<int>(m_last));
}

ProfilingUnit* ProfilingUnit::Find(uint32_t id) {
    UnitRegistry& registry = UnitRegistry::Get();
    ScopedCS hold(registry.lock);
    for (ProfilingUnit* unit = registry.head; unit != nullptr; unit = unit->m_next)
        if (unit->m_id == id)
            return unit;
    return nullptr;
}

ProfilingUnit* ProfilingUnit::Find(const char* name) {
    UnitRegistry& registry = UnitRegistry::Get();
    ScopedCS hold(registry.lock);
    for (ProfilingUnit* unit = registry.head; unit != nullptr; unit = unit->m_next)
        if (std::strcmp(unit->m_name.CStr() ? unit->m_name.CStr() : "", name ? name : "") == 0)
            return unit;
    return nullptr;
}

void ProfilingUnit::ResetAll() {
    UnitRegistry& registry = UnitRegistry::Get();
    ScopedCS hold(registry.lock);
    for (ProfilingUnit* unit = registry.head; unit != nullptr; unit = unit->m_next)
        unit->Clear();
}

void ProfilingUnit::GetAllIds(std::list<uint32_t>& ids) {
    UnitRegistry& registry = UnitRegistry::Get();
    ScopedCS hold(registry.lock);
    for (ProfilingUnit* unit = registry.head; unit != nullptr; unit = unit->m_next)
        ids.push_back(unit->m_id);
}

} // namespace Ostrel
