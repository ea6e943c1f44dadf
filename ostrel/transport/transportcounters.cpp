#include "ostrel/transport/transportcounters.h"

#include "ostrel/core/perfcounter.h"
#include "ostrel/core/time.h"

namespace Ostrel {

const char* TransportCounters::GetName(uint32_t index) {
    // Index 12 carries the name of 11, as peers' reports read it.
    static const char* const kNames[kCount] = {
        "bits sent",          "bits received",          "packets sent",           "packets received",
        "packets lost",       "unreliable packets xmit", "reliable packets xmit",  "reliable packets rexmit",
        "Routed packets xmit", "Routed bits xmit",      "Forwarded packets xmit", "Forwarded bits xmit",
        "Forwarded bits xmit"};
    return index < kCount ? kNames[index] : nullptr;
}

TransportCounters::TransportCounters() {
    const Time now = Time::Now();
    for (uint32_t i = 0; i < kCount; ++i)
        m_counters[i] = new ("TransportCounters", __LINE__) PerfCounter(GetName(i), now, false, true, "");
}

TransportCounters::~TransportCounters() {
    for (PerfCounter*& counter : m_counters) {
        delete counter;
        counter = nullptr;
    }
}

void TransportCounters::Add(uint32_t index, int32_t amount) {
    if (index >= kCount || m_counters[index] == nullptr)
        return;
    m_counters[index]->Add(amount, Time::Now());
}

PerfCounter* TransportCounters::Get(uint32_t index) const { return index < kCount ? m_counters[index] : nullptr; }

} // namespace Ostrel
