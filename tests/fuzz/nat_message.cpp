// NAT traversal messages from outside: PROBE, PROBE_REPLY and ECHO replies (with a public
// address request pending) read by the engine, with one probe registered for the sender.
// The first byte chooses the sender: bit 0 the echo station, else another station.
#include "ostrel/core/buffer.h"
#include "ostrel/core/callcontext.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/logdevice.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/transport/jobgetpublicurl.h"
#include "ostrel/transport/natservices.h"
#include "ostrel/transport/nattraversalengine.h"
#include "ostrel/transport/udptransport.h"

#include <cstddef>
#include <cstdint>

namespace {

class SilentNatDevice : public Ostrel::LogDevice {
public:
    void Output(const Ostrel::String&) override {}
};

struct NatRelay : Ostrel::NATRelayInterface {
    void Introduce(std::list<Ostrel::StationURL>&) override {}
    void Introduce(std::list<Ostrel::StationURL>&, Ostrel::StationURL&) override {}
};

struct NatAdapter : Ostrel::NATTransportAdapter {
    bool GetHeader(const uint8_t**, uint32_t*) override { return false; }
    void SendRaw(Ostrel::StationURL&, const uint8_t*, uint32_t) override {}
};

struct NatEcho : Ostrel::NATEchoInterface {
    void BuildRequest(const Ostrel::Buffer&, Ostrel::Buffer& output, Ostrel::StationURL& target) override {
        output.Write("\x02", 1);
        target = Ostrel::StationURL("udp:/address=10.0.0.9;port=5000");
    }
};

struct NatWorld {
    NatWorld() {
        Ostrel::SetThreadedScheduling(false);
        auto* device = new SilentNatDevice();
        Ostrel::Log::GetInstance()->SetLogDevice(device, true);
        Ostrel::TraceLog::GetInstance()->SetLogDevice(device, true);
        Ostrel::TraceLog::GetInstance()->AddFlags(0x40000);
        Ostrel::Core::AcquireCore();
        transport = new Ostrel::UDPTransport();
        engine = new Ostrel::NATTraversalEngine(transport);
        engine->SetOwnConnectionID(7);
        engine->RegisterAdapter(Ostrel::StationURL::kUdp, &adapter);
        engine->RegisterRelay(&relay);
        engine->RegisterEcho(&echo);
        Ostrel::StationURL peer("udp:/address=10.0.0.9;port=3074;QNCID=42");
        engine->PrepareNATTraversal(peer);
        engine->FetchPublicURL(&context, Ostrel::StationURL::kUdp);
        // The job's first run sends the request and fixes the echo station.
        Ostrel::Core::GetCore()->GetScheduler()->Dispatch(0xFFFFFFFF, 0);
    }
    NatRelay relay;
    NatAdapter adapter;
    NatEcho echo;
    Ostrel::CallContext context;
    Ostrel::UDPTransport* transport = nullptr;
    Ostrel::NATTraversalEngine* engine = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NatWorld* world = new NatWorld();
    if (size == 0)
        return 0;
    Ostrel::StationURL sender((data[0] & 1) ? "udp:/address=10.0.0.9;port=5000" : "udp:/address=10.0.0.9;port=4000");
    world->engine->OnMessage(sender, data + 1, static_cast<uint32_t>(size - 1));
    Ostrel::StationURL peer("udp:/address=10.0.0.9;port=3074;QNCID=42");
    const uint32_t ping = world->engine->GetPingTime(peer);
    if (ping != 0xFFFFFFFFu && ping > 60000)
        __builtin_trap();
    Ostrel::StationURL publicURL;
    world->engine->GetPublicURL(Ostrel::StationURL::kUdp, &publicURL);
    if (publicURL.GetURL().GetLength() > 2048)
        __builtin_trap();
    return 0;
}
