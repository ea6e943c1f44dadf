#pragma once
// The network emulator: a modem stage that spaces datagrams by the line rate, then an
// internet stage that drops a share of them and delays the rest by latency and jitter.
// Both stages read one EmulationDevice; times are middleware-clock milliseconds.

#include "ostrel/transport/randomgenerator.h"
#include "ostrel/transport/timedqueue.h"

#include <cstdint>

namespace Ostrel {

class EmulationDevice;

class VirtualModem : public TimedQueue {
public:
    VirtualModem(const EmulationDevice& device, uint64_t now);
    // Due when the line is free; the line then stays busy for the datagram's transmission time.
    void Push(const NetworkPacket& packet, uint64_t time) override;
    uint64_t GetLineFreeTime() const { return m_lineFree; }

private:
    const EmulationDevice& m_device;
    uint64_t m_lineFree;
};

class VirtualInternet : public TimedQueue {
public:
    explicit VirtualInternet(const EmulationDevice& device);
    // Dropped with the loss probability; otherwise due after latency plus jitter.
    void Push(const NetworkPacket& packet, uint64_t time) override;
    RandomGenerator& GetRandomGenerator() { return m_random; }

private:
    const EmulationDevice& m_device;
    RandomGenerator m_random;
};

class EmulationPipeline {
public:
    explicit EmulationPipeline(const EmulationDevice& device);
    EmulationPipeline(const EmulationPipeline&) = delete;
    EmulationPipeline& operator=(const EmulationPipeline&) = delete;

    // Takes its own buffer reference.
    void Push(Buffer* buffer, const InetAddress& address);
    // The buffer stays owned by the queued packet until Drop.
    bool Pull(Buffer** buffer, InetAddress* address);
    void Drop();
    void Trace(uint32_t mask) const;

    VirtualModem& GetModem() { return m_modem; }
    VirtualInternet& GetInternet() { return m_internet; }
    uint32_t GetQueuedCount() const { return m_modem.GetCount() + m_internet.GetCount(); }
    // For tests: every datagram is pushed twice (a network that duplicates).
    void SetDuplicateForTest(bool on) { m_duplicate = on; }

private:
    VirtualModem m_modem;
    VirtualInternet m_internet;
    bool m_duplicate = false;
};

} // namespace Ostrel
