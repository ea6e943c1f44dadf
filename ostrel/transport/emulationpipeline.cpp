#include "ostrel/transport/emulationpipeline.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/log.h"
#include "ostrel/core/time.h"
#include "ostrel/transport/emulationdevice.h"

#include <cinttypes>

namespace Ostrel {

namespace {

uint64_t EmulationNow() { return Time::Now().GetValue(); }

// The loss draw's resolution: x = (next % 65536) / 65536.
constexpr uint32_t kLossResolution = 65536;

} // namespace

VirtualModem::VirtualModem(const EmulationDevice& device, uint64_t now) : m_device(device), m_lineFree(now) {}

void VirtualModem::Push(const NetworkPacket& packet, uint64_t time) {
    if (time > m_lineFree)
        m_lineFree = time;
    Insert(packet, m_lineFree);
    const uint32_t bandwidth = m_device.GetBandwidth();
    if (bandwidth != EmulationDevice::kUnlimitedBandwidth && bandwidth != 0) {
        const uint64_t bytes = packet.buffer ? packet.buffer->PeekContentSize() : 0;
        m_lineFree += bytes * 8000u / bandwidth;
    }
}

VirtualInternet::VirtualInternet(const EmulationDevice& device) : m_device(device) { m_random.Init(); }

void VirtualInternet::Push(const NetworkPacket& packet, uint64_t time) {
    const float x = static_cast<float>(m_random.Next(kLossResolution)) / static_cast<float>(kLossResolution);
    if (x < m_device.GetLoss())
        return;
    uint64_t due = time + static_cast<uint64_t>(static_cast<int64_t>(m_device.GetLatency()));
    if (m_device.GetJitter() > 0)
        due += m_random.Next(static_cast<uint32_t>(m_device.GetJitter()));
    Insert(packet, due);
}

EmulationPipeline::EmulationPipeline(const EmulationDevice& device)
    : m_modem(device, EmulationNow()), m_internet(device) {}

void EmulationPipeline::Push(Buffer* buffer, const InetAddress& address) {
    const uint64_t now = EmulationNow();
    NetworkPacket packet(buffer, address, now);
    m_modem.Push(packet, now);
    if (m_duplicate)
        m_modem.Push(packet, now);
}

bool EmulationPipeline::Pull(Buffer** buffer, InetAddress* address) {
    const uint64_t now = EmulationNow();
    while (m_modem.HasReady(now)) {
        NetworkPacket first;
        m_modem.Front(first);
        m_modem.RemoveFirst();
        m_internet.Push(first, now);
    }
    if (!m_internet.HasReady(now))
        return false;
    const NetworkPacket& first = m_internet.GetPackets().front();
    *buffer = first.buffer;
    *address = first.address;
    return true;
}

void EmulationPipeline::Drop() { m_internet.RemoveFirst(); }

void EmulationPipeline::Trace(uint32_t mask) const {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(mask))
        return;
    char line[64];
    snprintf(line, sizeof(line), "CurrentTime = %" PRIu64, EmulationNow());
    trace->Print("%s", line);
    trace->Print("%s", "Modem Queue");
    for (const NetworkPacket& packet : m_modem.GetPackets()) {
        snprintf(line, sizeof(line), "Node at %" PRIu64, packet.due);
        trace->Print("%s", line);
    }
    trace->Print("%s", "Internet Queue");
    for (const NetworkPacket& packet : m_internet.GetPackets()) {
        snprintf(line, sizeof(line), "Node at %" PRIu64, packet.due);
        trace->Print("%s", line);
    }
}

} // namespace Ostrel
