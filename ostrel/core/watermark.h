#pragma once
// A named gauge of a quantity that goes up and down: its current value, the highest and
// lowest values since the last reset and a time-weighted average. Every watermark joins
// one process-wide list so that all can be reset, traced or printed together.
//
// Neither a watermark nor the list takes a lock: the owner of the quantity updates it
// under its own lock, and watermarks are not made or destroyed on several threads at once.

#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class WaterMark : public RootObject {
public:
    // A watermark made without the started flag starts at its first update.
    WaterMark(const char* name, bool started, uint32_t period, const char* description);
    ~WaterMark() override;
    WaterMark(const WaterMark&) = delete;
    WaterMark& operator=(const WaterMark&) = delete;

    void Set(uint32_t value);
    void Add(uint32_t delta);
    void Subtract(uint32_t delta);
    void Start(uint32_t value);
    void Reset();
    void ResetAt(uint32_t value, uint32_t time);
    // Time-weighted update of the average; returns the current value.
    uint32_t UpdateAverage(uint32_t now);

    uint32_t GetCurrent() const { return m_current; }
    uint32_t GetHigh() const { return m_high; }
    uint32_t GetLow() const { return m_low; }
    bool IsStarted() const { return m_started; }
    uint32_t GetId() const { return m_id; }
    uint32_t GetPeriod() const { return m_period; }
    float GetTotalWeight() const { return m_totalWeight; }
    uint32_t GetRoundedAverage() const { return static_cast<uint32_t>(m_average + 0.5f); }
    const String& GetName() const { return m_name; }
    const String& GetDescription() const { return m_description; }
    void SetName(const char* name) { m_name = name; }
    void SetDescription(const char* text) { m_description = text; }
    void SetPeriod(uint32_t period) { m_period = period; }

    void Trace(uint32_t flags) const;
    void Print() const;

    // The process-wide list; once it is destroyed at exit every call does nothing.
    static void ResetAll();
    static void TraceAll(uint32_t flags);
    static void PrintAll(bool onlyUsed);
    static WaterMark* Find(uint32_t id);
    static void Register(WaterMark* mark);
    static void Unregister(WaterMark* mark);
    static void GetAllIds(std::list<uint32_t>& ids);
    static void SetRegistrationDisabled(bool on);
    static uint32_t GetRegisteredCount();
    // The exit path; tests call it to see the list gone.
    static void DestroyRegistry();

private:
    WaterMark* m_next = nullptr;
    WaterMark* m_previous = nullptr;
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
    uint32_t m_id;
};

} // namespace Ostrel
