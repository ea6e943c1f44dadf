#pragma once
// The settings of the network emulator's pipelines (latency, jitter, bandwidth, loss).
// Off unless enabled; nothing in the game enables it.

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class EmulationDevice : public RootObject {
public:
    static constexpr uint32_t kUnlimitedBandwidth = 0xFFFFFFFF;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    uint32_t GetLatency() const { return m_latency; }
    void SetLatency(uint32_t milliseconds) { m_latency = milliseconds; }
    uint32_t GetJitter() const { return m_jitter; }
    void SetJitter(uint8_t milliseconds) { m_jitter = milliseconds; }
    uint32_t GetBandwidth() const { return m_bandwidth; }
    void SetBandwidth(uint32_t bitsPerSecond) { m_bandwidth = bitsPerSecond; }
    uint32_t GetFurtherValue() const { return m_furtherValue; }
    void SetFurtherValue(uint32_t value) { m_furtherValue = value; }
    float GetLoss() const { return m_loss; }
    void SetLoss(float loss) { m_loss = loss; }

private:
    bool m_enabled = false;
    uint32_t m_furtherValue = 0;
    uint32_t m_bandwidth = kUnlimitedBandwidth;
    uint32_t m_latency = 0;
    uint32_t m_jitter = 0;
    float m_loss = 0.0f;
};

} // namespace Ostrel
