#pragma once
// A named counter of values added over time: the sum of the last second in ten buckets of
// 100 ms, its minimum and maximum, the grand total and the average rate per second. The
// log's warning, error and fatal events, protocol and transport traffic are counted so.
// Counters live in one process-wide list; updates and list walks run under its lock.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"
#include "ostrel/core/time.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class PerfCounter : public RootObject {
public:
    static constexpr uint32_t kBucketCount = 10;
    static constexpr uint32_t kBucketLength = 100;
    enum Kind : uint32_t { kCurrent = 1, kAverage = 2, kMinimum = 3, kMaximum = 4, kTotal = 5 };

    // A static counter is made before the list's lock can be used: it joins the list
    // without the lock and never leaves it.
    PerfCounter(const char* name, const Time& start, bool isStatic, bool enabled, const char* text);
    ~PerfCounter() override;
    PerfCounter(const PerfCounter&) = delete;
    PerfCounter& operator=(const PerfCounter&) = delete;

    void Reset(const Time& start);
    void Add(int32_t value, const Time& time);
    void Subtract(int32_t value, const Time& time) { Add(-value, time); }
    // Each first updates the counter with 0 at that time.
    int32_t GetCurrent(const Time& time);
    int32_t GetTotal(const Time& time);
    uint32_t GetMinimum(const Time& time);
    uint32_t GetMaximum(const Time& time);
    float GetAverage(const Time& time);
    // Kinds 1 to 5 at the current time; 0 for any other.
    int32_t GetValueOfKind(uint32_t kind);
    static bool IsValidKind(uint32_t kind) { return kind < 6; }

    void Trace(uint32_t flags, const Time& time);
    void Print();

    uint32_t GetId() const { return m_id; }
    const String& GetName() const { return m_name; }
    const String& GetText() const { return m_text; }
    bool IsEnabled() const { return m_enabled; }
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }
    void SetEnabled(bool on) { m_enabled = on; }

    static void PrintAll(bool onlyUsed);
    static void ResetAll();
    static PerfCounter* Find(uint32_t id);
    static PerfCounter* Find(const char* name);
    static void GetAllIds(std::list<uint32_t>& ids);

private:
    void UpdateLocked(int32_t value, const Time& time);
    float AverageLocked(const Time& time) const;

    PerfCounter* m_next = nullptr;
    PerfCounter* m_previous = nullptr;
    uint32_t m_id = 0;
    String m_name;
    String m_text;
    int32_t m_buckets[kBucketCount] = {};
    uint32_t m_minimum = 0xFFFFFFFFu;
    uint32_t m_maximum = 0;
    int32_t m_current = 0;
    int32_t m_total = 0;
    Time m_lastUpdate;
    Time m_start;
    bool m_static;
    bool m_enabled;
};

} // namespace Ostrel
