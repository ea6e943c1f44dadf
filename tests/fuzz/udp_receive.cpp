// Datagrams from outside handed to a bound port of the UDP transport as if received:
// split into packets, dispatched by VPort to a registered stream, or rejected as invalid.
// The first byte chooses the settings: bit 0 bundling on the streams' type, bit 1 the dump
// of rejected datagrams.
#include "ostrel/core/buffer.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/logdevice.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/streambundling.h"
#include "ostrel/core/systemsetting.h"
#include "ostrel/transport/highlevelstream.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/udptransport.h"

#include <cstddef>
#include <cstdint>

namespace {

class SilentUdpDevice : public Ostrel::LogDevice {
public:
    void Output(const Ostrel::String&) override {}
};

class CountingUdpStream : public Ostrel::HighLevelStream {
public:
    CountingUdpStream(Ostrel::RootTransport* transport, int32_t type, uint8_t port)
        : HighLevelStream(type, port, transport) {}
    uint64_t bytes = 0;

protected:
    void OnMessage(Ostrel::StationURL&, Ostrel::Buffer* payload, uint16_t) override { bytes += payload->GetContentSize(); }
};

struct UdpReceiveWorld {
    UdpReceiveWorld() {
        Ostrel::SetThreadedScheduling(false);
        auto* device = new SilentUdpDevice();
        Ostrel::Log::GetInstance()->SetLogDevice(device, true);
        Ostrel::TraceLog::GetInstance()->SetLogDevice(device, true);
        Ostrel::Log::SetLevel(Ostrel::Log::kWarning);
        Ostrel::UDPTransport::Options options;
        options.scheduler = &scheduler;
        options.threaded = 0;
        transport = new Ostrel::UDPTransport(options);
        transport->Listen(0, &port, false, 0);
        for (int32_t type = 1; type <= 8; ++type)
            if (type != Ostrel::Stream::kRouting)
                streams[type] = new CountingUdpStream(transport, type, 1);
        transport->GetRouting()->SetEnabled(true);
    }
    Ostrel::Scheduler scheduler;
    Ostrel::UDPTransport* transport = nullptr;
    CountingUdpStream* streams[9] = {};
    uint16_t port = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static UdpReceiveWorld* world = new UdpReceiveWorld();
    if (size == 0)
        return 0;
    for (int32_t type = 1; type <= 8; ++type) {
        Ostrel::StreamSettings& settings = Ostrel::GetStreamSettings(type);
        settings = Ostrel::StreamSettings();
        if (data[0] & 1)
            settings.GetBundling().Enable(0);
    }
    world->transport->DumpInvalidUDPPackets().Set((data[0] & 2) ? 1 : 0);
    auto* buffer = new Ostrel::Buffer(static_cast<uint32_t>(size));
    buffer->Write(data + 1, static_cast<uint32_t>(size - 1));
    if (!world->transport->ReceivePacket(world->port, buffer, Ostrel::InetAddress("10.0.0.2", 3074)))
        __builtin_trap();
    buffer->ReleaseRef();
    world->transport->DeliverIncoming();
    if (world->transport->GetIncomingQueue().GetCount() != 0)
        __builtin_trap();
    // Whatever a relayed datagram queued goes nowhere reachable: drop it unsent.
    world->transport->GetOutgoingQueue().Clear();
    return 0;
}
