#pragma once
// Test support of the transport's upper half: a stream that records what reaches it and
// sends USER payloads, a transport with its own scheduler pumped by Dispatch, and a plain
// UDP socket for raw datagrams.

#include "ostrel/core/buffer.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/perfcounter.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/transport/highlevelstream.h"
#include "ostrel/transport/udptransport.h"
#include "platform/net/net.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OstrelTest {

// The stream type the loopback tests talk on (no payload engines installed on it).
constexpr int32_t kTestStreamType = Ostrel::Stream::kSBMGMT;

class RecordingStream : public Ostrel::HighLevelStream {
public:
    struct Message {
        std::string bytes;
        Ostrel::InetAddress from;
        uint16_t localPort;
    };

    RecordingStream(Ostrel::RootTransport* transport, uint8_t port, int32_t type = kTestStreamType)
        : HighLevelStream(type, port, transport) {}
    ~RecordingStream() override { Unregister(); }

    bool SendTo(const Ostrel::InetAddress& to, const std::string& bytes, uint16_t localPort, uint8_t peerPort) {
        Ostrel::StationURL url("prudp:/");
        url.SetAddress(to);
        url.SetStreamType(GetStreamType());
        url.SetStreamID(peerPort);
        auto* payload = new Ostrel::Buffer(static_cast<uint32_t>(bytes.size()));
        payload->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        const bool sent = Send(url, payload, localPort);
        payload->ReleaseRef();
        return sent;
    }

    std::vector<Message> received;

protected:
    void OnMessage(Ostrel::StationURL& url, Ostrel::Buffer* payload, uint16_t localPort) override {
        Message message;
        message.bytes.assign(reinterpret_cast<const char*>(payload->GetData()), payload->GetContentSize());
        message.from = url.GetInetAddress();
        message.localPort = localPort;
        received.push_back(message);
    }
};

// The game's mode (no scheduler thread), held for a test: a scripted clock that stands
// still would keep a scheduler thread waiting for ever.
struct GameModeCore {
    GameModeCore() {
        Ostrel::SetThreadedScheduling(false);
        Ostrel::Core::AcquireCore();
    }
    ~GameModeCore() {
        Ostrel::Core::ReleaseCore();
        Ostrel::SetThreadedScheduling(true);
    }
};

// A transport on its own scheduler, listening on a port chosen by the system.
struct PumpedTransport {
    explicit PumpedTransport(bool threaded = false, Ostrel::Scheduler* shared = nullptr) {
        if (shared == nullptr) {
            ownScheduler = std::make_unique<Ostrel::Scheduler>();
            shared = ownScheduler.get();
        }
        scheduler = shared;
        Ostrel::UDPTransport::Options options;
        options.scheduler = scheduler;
        options.threaded = threaded ? 1 : 0;
        transport = std::make_unique<Ostrel::UDPTransport>(options);
    }
    ~PumpedTransport() {
        transport.reset();
        ownScheduler.reset();
    }
    bool Open() {
        return transport->Start().IsSuccess() && transport->Listen(0, &port, false, 0);
    }
    Ostrel::InetAddress Address() const { return Ostrel::InetAddress("127.0.0.1", port); }
    void Pump(int times = 1) {
        for (int i = 0; i < times; ++i)
            scheduler->Dispatch(0xFFFFFFFF, 0);
    }
    uint32_t Counter(uint32_t index) {
        return static_cast<uint32_t>(transport->GetCounters().Get(index)->GetTotal(Ostrel::Time::Now()));
    }

    std::unique_ptr<Ostrel::Scheduler> ownScheduler;
    Ostrel::Scheduler* scheduler;
    std::unique_ptr<Ostrel::UDPTransport> transport;
    uint16_t port = 0;
};

// A plain non-blocking UDP socket on 127.0.0.1.
struct RawUdp {
    RawUdp() {
        handle = Platform::Net::CreateUdpSocket(true, nullptr);
        uint32_t loopback = 0;
        Platform::Net::ParseDottedIPv4("127.0.0.1", &loopback);
        Platform::Net::Bind(handle, loopback, 0, nullptr);
        uint32_t address = 0;
        Platform::Net::GetLocalAddress(handle, &address, &port, nullptr);
    }
    ~RawUdp() { Platform::Net::CloseSocket(handle); }
    bool SendTo(uint16_t to, const std::vector<uint8_t>& bytes) {
        uint32_t loopback = 0;
        Platform::Net::ParseDottedIPv4("127.0.0.1", &loopback);
        return Platform::Net::SendTo(handle, bytes.data(), bytes.size(), loopback, to, nullptr) ==
               static_cast<int64_t>(bytes.size());
    }
    // One datagram, waiting up to the time-out; empty when none came.
    std::vector<uint8_t> Receive(int64_t timeoutMicroseconds = 200000) {
        bool ready = false;
        std::vector<uint8_t> bytes(2048);
        if (Platform::Net::WaitReadable(&handle, &ready, 1, timeoutMicroseconds, nullptr) <= 0)
            return {};
        uint32_t address = 0;
        uint16_t from = 0;
        const int64_t got = Platform::Net::ReceiveFrom(handle, bytes.data(), bytes.size(), &address, &from, nullptr);
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return bytes;
    }
    Platform::Net::SocketHandle handle;
    uint16_t port = 0;
};

} // namespace OstrelTest
