// A datagram from outside split into packets by a queuing socket, with the length framing
// on (first byte odd) or off; every packet taken must lie inside the datagram.
#include "ostrel/core/buffer.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/logdevice.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/packetqueue.h"
#include "ostrel/transport/queuingsocket.h"
#include "ostrel/transport/udptransport.h"

#include <cstddef>
#include <cstdint>

namespace {

class SilentParseDevice : public Ostrel::LogDevice {
public:
    void Output(const Ostrel::String&) override {}
};

struct ParseWorld {
    ParseWorld() {
        Ostrel::SetThreadedScheduling(false);
        auto* device = new SilentParseDevice();
        Ostrel::Log::GetInstance()->SetLogDevice(device, true);
        Ostrel::TraceLog::GetInstance()->SetLogDevice(device, true);
        Ostrel::UDPTransport::Options options;
        options.scheduler = &scheduler;
        options.threaded = 0;
        transport = new Ostrel::UDPTransport(options);
        socket = new Ostrel::QueuingSocket(&transport->GetNotifier(), 0, transport);
    }
    Ostrel::Scheduler scheduler;
    Ostrel::UDPTransport* transport = nullptr;
    Ostrel::QueuingSocket* socket = nullptr;
    Ostrel::PacketQueue queue{"Fuzz Incoming", nullptr};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ParseWorld* world = new ParseWorld();
    if (size == 0)
        return 0;
    world->socket->SetVDP((data[0] & 1) != 0);
    auto* buffer = new Ostrel::Buffer(static_cast<uint32_t>(size));
    buffer->Write(data + 1, static_cast<uint32_t>(size - 1));
    const uint32_t count = world->socket->ParseDatagram(buffer, Ostrel::InetAddress("10.0.0.2", 3074), world->queue);
    buffer->ReleaseRef();
    if (count != static_cast<uint32_t>(world->queue.GetCount()) || count > size)
        __builtin_trap();
    for (Ostrel::Packet* packet = world->queue.GetFirst(); packet != nullptr; packet = packet->m_next)
        if (packet->GetPayload()->GetContentSize() > size)
            __builtin_trap();
    world->queue.Clear();
    return 0;
}
