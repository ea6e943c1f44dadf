#include "ostrel/core/watermark.h"

#include "ostrel/core/log.h"
#include "ostrel/core/time.h"

#include <atomic>

namespace Ostrel {

namespace {

struct Registry {
    WaterMark* head = nullptr;
    WaterMark* tail = nullptr;
    uint32_t count = 0;
};

// Trivially destructible: the list outlives every static watermark; the exit hook below
// only raises the flag so that later constructions and destructions leave it alone.
Registry s_registry;
bool s_registryGone = false;
bool s_registrationDisabled = false;
std::atomic<uint32_t> s_nextId{0};

struct RegistryExit {
    ~RegistryExit() { WaterMark::DestroyRegistry(); }
} s_registryExit;

uint32_t NowLow() {
    Time now;
    Time::GetTime(now);
    return static_cast<uint32_t>(now.GetValue());
}

} // namespace

WaterMark::WaterMark(const char* name, bool started, uint32_t period, const char* description)
    : m_started(started), m_name(name), m_description(description), m_period(period) {
    Reset();
    if (!s_registrationDisabled)
        Register(this);
    m_id = s_nextId.fetch_add(1, std::memory_order_relaxed);
}

WaterMark::~WaterMark() {
    if (!s_registrationDisabled)
        Unregister(this);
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

void WaterMark::Reset() { ResetAt(m_current, NowLow()); }

void WaterMark::ResetAt(uint32_t value, uint32_t time) {
    m_current = m_high = m_low = value;
    m_average = static_cast<float>(value);
    m_lastUpdate = time;
    m_totalWeight = 1.0f;
}

uint32_t WaterMark::UpdateAverage(uint32_t now) {
    float weight = 1.0f;
    if (m_period != 0) {
        weight = static_cast<float>(now - m_lastUpdate) / static_cast<float>(m_period);
        if (weight > 1.0f)
            weight = 1.0f;
    }
    m_lastUpdate = now;
    m_average = weight * static_cast<float>(m_current) + (1.0f - weight) * m_average;
    m_totalWeight += weight;
    return m_current;
}

void WaterMark::Trace(uint32_t flags) const {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    log->Print("WaterMark %s: Current = %d, High = %d, Low = %d, TotalWeight = %7.2f", m_name.CStr(),
               static_cast<int>(m_current), static_cast<int>(m_high), static_cast<int>(m_low),
               static_cast<double>(m_totalWeight));
}

void WaterMark::Print() const {
    Log::Print(Log::kInfo, "WaterMark %s: Current = %d, High = %d, Low = %d", m_name.CStr(),
               static_cast<int>(m_current), static_cast<int>(m_high), static_cast<int>(m_low));
}

void WaterMark::ResetAll() {
    if (s_registryGone)
        return;
    for (WaterMark* mark = s_registry.head; mark != nullptr; mark = mark->m_next)
        mark->Reset();
}

void WaterMark::TraceAll(uint32_t flags) {
    if (s_registryGone)
        return;
    for (WaterMark* mark = s_registry.head; mark != nullptr; mark = mark->m_next)
        mark->Trace(flags);
}

void WaterMark::PrintAll(bool onlyUsed) {
    if (s_registryGone)
        return;
    for (WaterMark* mark = s_registry.head; mark != nullptr; mark = mark->m_next)
        if (!onlyUsed || mark->m_high != 0)
            mark->Print();
}

WaterMark* WaterMark::Find(uint32_t id) {
    if (s_registryGone)
        return nullptr;
    for (WaterMark* mark = s_registry.head; mark != nullptr; mark = mark->m_next)
        if (mark->m_id == id)
            return mark;
    return nullptr;
}

void WaterMark::Register(WaterMark* mark) {
    if (s_registryGone || mark == nullptr)
        return;
    mark->m_next = nullptr;
    mark->m_previous = s_registry.tail;
    if (s_registry.tail != nullptr)
        s_registry.tail->m_next = mark;
    else
        s_registry.head = mark;
    s_registry.tail = mark;
    ++s_registry.count;
}

void WaterMark::Unregister(WaterMark* mark) {
    if (s_registryGone || mark == nullptr)
        return;
    bool listed = mark->m_previous != nullptr || s_registry.head == mark;
    if (!listed)
        return;
    if (mark->m_previous != nullptr)
        mark->m_previous->m_next = mark->m_next;
    else
        s_registry.head = mark->m_next;
    if (mark->m_next != nullptr)
        mark->m_next->m_previous = mark->m_previous;
    else
        s_registry.tail = mark->m_previous;
    mark->m_next = mark->m_previous = nullptr;
    --s_registry.count;
}

void WaterMark::GetAllIds(std::list<uint32_t>& ids) {
    if (s_registryGone)
        return;
    for (WaterMark* mark = s_registry.head; mark != nullptr; mark = mark->m_next)
        ids.push_back(mark->m_id);
}

void WaterMark::SetRegistrationDisabled(bool on) { s_registrationDisabled = on; }

uint32_t WaterMark::GetRegisteredCount() { return s_registryGone ? 0 : s_registry.count; }

void WaterMark::DestroyRegistry() {
    s_registry = Registry();
    s_registryGone = true;
}

} // namespace Ostrel
