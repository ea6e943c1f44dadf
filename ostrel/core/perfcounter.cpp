#include "ostrel/core/perfcounter.h"

#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"

#include <cstring>

namespace Ostrel {

namespace {

struct CounterRegistry {
    MutexPrimitive lock;
    PerfCounter* head = nullptr;
    PerfCounter* tail = nullptr;
    uint32_t nextId = 0;
};

// Made on first use and kept for the life of the process: static counters outlive any
// exit order.
CounterRegistry& Registry() {
    static CounterRegistry* registry = new CounterRegistry();
    return *registry;
}

uint32_t Bucket(const Time& time) { return static_cast<uint32_t>((time.GetValue() / PerfCounter::kBucketLength) % PerfCounter::kBucketCount); }


} // namespace

PerfCounter::PerfCounter(const char* name, const Time& start, bool isStatic, bool enabled, const char* text)
    : m_name(name), m_text(text), m_start(start), m_static(isStatic), m_enabled(enabled) {
    CounterRegistry& registry = Registry();
    auto link = [&] {
        m_id = registry.nextId++;
        m_previous = registry.tail;
        if (registry.tail != nullptr)
            registry.tail->m_next = this;
        else
            registry.head = this;
        registry.tail = this;
    };
    if (m_static) {
        registry.lock.EnterRaw();
        link();
        registry.lock.LeaveRaw();
    } else {
        ScopedCS hold(registry.lock);
        link();
    }
}

PerfCounter::~PerfCounter() {
    if (m_static)
        return;
    CounterRegistry& registry = Registry();
    ScopedCS hold(registry.lock);
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else if (registry.head == this)
        registry.head = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else if (registry.tail == this)
        registry.tail = m_previous;
}

void PerfCounter::Reset(const Time& start) {
    ScopedCS hold(Registry().lock);
    std::memset(m_buckets, 0, sizeof m_buckets);
    m_total = m_current = 0;
    m_minimum = 0xFFFFFFFFu;
    m_maximum = 0;
    m_lastUpdate = Time();
    m_start = start;
}

void PerfCounter::UpdateLocked(int32_t value, const Time& time) {
    if (time - m_lastUpdate < 1000) {
        uint32_t from = Bucket(m_lastUpdate), to = Bucket(time);
        for (uint32_t b = from; b != to;) {
            b = (b + 1) % kBucketCount;
            m_buckets[b] = 0;
        }
    } else {
        std::memset(m_buckets, 0, sizeof m_buckets);
    }
    m_total += value;
    m_buckets[Bucket(time)] += value;
    m_lastUpdate = time;
    int32_t sum = 0;
    for (int32_t bucket : m_buckets)
        sum += bucket;
    m_current = sum;
    if (time - m_start > 1000) {
        uint32_t asUnsigned = static_cast<uint32_t>(sum);
        if (asUnsigned < m_minimum)
            m_minimum = asUnsigned;
        if (asUnsigned > m_maximum)
            m_maximum = asUnsigned;
    }
}

float PerfCounter::AverageLocked(const Time& time) const {
    uint64_t elapsed = time - m_start;
    if (elapsed <= 1000)
        return 0.0f;
    return static_cast<float>(m_total) / static_cast<float>(elapsed / 1000);
}

void PerfCounter::Add(int32_t value, const Time& time) {
    ScopedCS hold(Registry().lock);
    UpdateLocked(value, time);
}

int32_t PerfCounter::GetCurrent(const Time& time) {
    ScopedCS hold(Registry().lock);
    UpdateLocked(0, time);
    return m_current;
}

int32_t PerfCounter::GetTotal(const Time& time) {
    ScopedCS hold(Registry().lock);
    UpdateLocked(0, time);
    return m_total;
}

uint32_t PerfCounter::GetMinimum(const Time& time) {
    ScopedCS hold(Registry().lock);
    UpdateLocked(0, time);
    return m_minimum;
}

uint32_t PerfCounter::GetMaximum(const Time& time) {
    ScopedCS hold(Registry().lock);
    UpdateLocked(0, time);
    return m_maximum;
}

float PerfCounter::GetAverage(const Time& time) {
    ScopedCS hold(Registry().lock);
    UpdateLocked(0, time);
    return AverageLocked(time);
}

int32_t PerfCounter::GetValueOfKind(uint32_t kind) {
    Time now = Time::Now();
    switch (kind) {
    case kCurrent: return GetCurrent(now);
    case kAverage: return static_cast<int32_t>(GetAverage(now) + 0.5f);
    case kMinimum: return static_cast<int32_t>(GetMinimum(now));
    case kMaximum: return static_cast<int32_t>(GetMaximum(now));
    case kTotal: return GetTotal(now);
    default: return 0;
    }
}

void PerfCounter::Trace(uint32_t flags, const Time& time) {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    int32_t current, total;
    uint32_t minimum, maximum;
    float average;
    {
        ScopedCS hold(Registry().lock);
        UpdateLocked(0, time);
        current = m_current;
        total = m_total;
        minimum = m_minimum;
        maximum = m_maximum;
        average = AverageLocked(time);
    }
    log->Print("PerfCounter %s: L=%d, T=%d, Mn= %d, Mx=%d, A=%5.1f", m_name.CStr(), current, total,
               static_cast<int>(minimum), static_cast<int>(maximum), static_cast<double>(average));
}

void PerfCounter::Print() {
    Time now = Time::Now();
    int32_t current, total;
    uint32_t minimum, maximum;
    float average;
    {
        ScopedCS hold(Registry().lock);
        UpdateLocked(0, now);
        current = m_current;
        total = m_total;
        minimum = m_minimum;
        maximum = m_maximum;
        average = AverageLocked(now);
    }
    Log::Print(Log::kInfo, "PerfCounter %s: L=%d, T=%d, Mn= %d, Mx=%d, A=%5.1f", m_name.CStr(), current, total,
               static_cast<int>(minimum), static_cast<int>(maximum), static_cast<double>(average));
}

void PerfCounter::PrintAll(bool onlyUsed) {
    CounterRegistry& registry = Registry();
    ScopedCS hold(registry.lock);
    Time now = Time::Now();
    for (PerfCounter* counter = registry.head; counter != nullptr; counter = counter->m_next) {
        if (onlyUsed) {
            counter->UpdateLocked(0, now);
            if (counter->m_maximum == 0)
                continue;
        }
        counter->Print();
    }
}

void PerfCounter::ResetAll() {
    CounterRegistry& registry = Registry();
    ScopedCS hold(registry.lock);
    Time now = Time::Now();
    for (PerfCounter* counter = registry.head; counter != nullptr; counter = counter->m_next)
        counter->Reset(now);
}

PerfCounter* PerfCounter::Find(uint32_t id) {
    CounterRegistry& registry = Registry();
    ScopedCS hold(registry.lock);
    for (PerfCounter* counter = registry.head; counter != nullptr; counter = counter->m_next)
        if (counter->m_id == id)
            return counter;
    return nullptr;
}

PerfCounter* PerfCounter::Find(const char* name) {
    CounterRegistry& registry = Registry();
    ScopedCS hold(registry.lock);
    for (PerfCounter* counter = registry.head; counter != nullptr; counter = counter->m_next)
        if (std::strcmp(counter->m_name.CStr() ? counter->m_name.CStr() : "", name ? name : "") == 0)
            return counter;
    return nullptr;
}

void PerfCounter::GetAllIds(std::list<uint32_t>& ids) {
    CounterRegistry& registry = Registry();
    ScopedCS hold(registry.lock);
    for (PerfCounter* counter = registry.head; counter != nullptr; counter = counter->m_next)
        ids.push_back(counter->m_id);
}

} // namespace Ostrel
