#pragma once
// A named counter of values added over time (the log's warning, error and fatal events).

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/rootobject.h"
#include "ostrel/core/string.h"
#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class PerfCounter : public RootObject {
public:
    PerfCounter(const char* name, const Time& start, bool isStatic, bool enabled, const char* text);

    void Add(int32_t value, const Time& time);
    void Subtract(int32_t value, const Time& time) { Add(-value, time); }
    // The grand total of everything added.
    int32_t GetTotal(const Time& time);

    const String& GetName() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }

private:
    mutable MutexPrimitive m_lock;
    String m_name;
    String m_text;
    int32_t m_total = 0;
    Time m_lastUpdate;
    Time m_start;
    bool m_static;
    bool m_enabled;
};

} // namespace Ostrel
