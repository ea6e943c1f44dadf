#pragma once
// The settings of the network emulator's pipelines (latency, jitter, bandwidth, loss).
// Off unless enabled; nothing in the game enables it.

#include "ostrel/core/rootobject.h"

#include <cstdint>

namespace Ostrel {

class EmulationDevice : public RootObject {
public:
    static constexpr uint32_t kUnlimitedBandwidth = 0xFFFFFFFF;

    ~EmulationDevice() override = default;
    virtual void Enable(bool on) { m_enabled = on; }

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { Enable(on); }
    int32_t GetLatency() const { return m_latency; }
    void SetLatency(int32_t milliseconds) { m_latency = milliseconds; }
    // Upper bound (exclusive) of the random extra delay; 0 = none.
    int32_t GetJitter() const { return m_jitter; }
    void SetJitter(int32_t milliseconds) { m_jitter = milliseconds; }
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
    int32_t m_latency = 0;
    int32_t m_jitter = 0;
    float m_loss = 0.0f;
};

// The settings of the outgoing and of the incoming direction.
class OutputEmulationDevice : public EmulationDevice {};
class InputEmulationDevice : public EmulationDevice {};

} // namespace Ostrel
