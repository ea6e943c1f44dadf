// The UDP transport's packet rate between two transports on loopback (960-byte USER
// packets, ping-pong, each transport pumped by its scheduler's Dispatch), bundling off and
// on, beside a plain sendto/recvfrom echo pair; and one job pass with four idle sockets.
#include "ostrel/core/buffer.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/core/streambundling.h"
#include "ostrel/transport/highlevelstream.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/udptransport.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kBenchPayload = 960;
constexpr int32_t kBenchStreamType = Ostrel::Stream::kSBMGMT;
// Each side stops after this many packets or two seconds.
constexpr int64_t kMaxPackets = 200000;
constexpr double kMaxSeconds = 2.0;

int RawSocket(uint16_t* port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

bool WaitIn(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

void BM_RawEchoPair(benchmark::State& state) {
    uint16_t portA = 0, portB = 0;
    const int a = RawSocket(&portA), b = RawSocket(&portB);
    const sockaddr_in toA = Loopback(portA), toB = Loopback(portB);
    std::vector<uint8_t> packet(kBenchPayload, 0x5A), in(2048);
    int64_t packets = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sendto(a, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&toB), sizeof(toB));
        if (WaitIn(b, 100) && recv(b, in.data(), in.size(), 0) > 0) {
            sendto(b, in.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&toA), sizeof(toA));
            if (WaitIn(a, 100) && recv(a, in.data(), in.size(), 0) > 0)
                packets += 2;
        }
        if (packets >= kMaxPackets ||
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kMaxSeconds)
            break;
    }
    state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    close(a);
    close(b);
}

class EchoStream : public Ostrel::HighLevelStream {
public:
    EchoStream(Ostrel::UDPTransport* transport, bool echo) : HighLevelStream(kBenchStreamType, 3, transport), m_echo(echo) {}
    uint16_t localPort = 0;
    int64_t received = 0;
    Ostrel::Buffer* payload = nullptr;

    void SendTo(const Ostrel::InetAddress& to, Ostrel::Buffer* buffer) {
        Ostrel::StationURL url("prudp:/");
        url.SetAddress(to);
        url.SetStreamType(kBenchStreamType);
        url.SetStreamID(3);
        Send(url, buffer, localPort);
    }

protected:
    void OnMessage(Ostrel::StationURL& url, Ostrel::Buffer* buffer, uint16_t) override {
        ++received;
        if (m_echo)
            SendTo(url.GetInetAddress(), buffer);
    }

private:
    bool m_echo;
};

struct BenchTransport {
    BenchTransport() {
        Ostrel::UDPTransport::Options options;
        options.scheduler = &scheduler;
        options.threaded = 0;
        transport = std::make_unique<Ostrel::UDPTransport>(options);
        transport->Start();
        transport->Listen(0, &port, false, 0);
    }
    Ostrel::Scheduler scheduler;
    std::unique_ptr<Ostrel::UDPTransport> transport;
    uint16_t port = 0;
};

void BM_TransportEchoPair(benchmark::State& state) {
    Ostrel::SetThreadedScheduling(false);
    Ostrel::StreamSettings saved = Ostrel::GetStreamSettings(kBenchStreamType);
    if (state.range(0) != 0)
        Ostrel::GetStreamSettings(kBenchStreamType).GetBundling().Enable(0);
    {
        BenchTransport a, b;
        EchoStream streamA(a.transport.get(), false), streamB(b.transport.get(), true);
        streamA.localPort = a.port;
        streamB.localPort = b.port;
        auto* payload = new Ostrel::Buffer(kBenchPayload);
        payload->SetContentSize(kBenchPayload);
        std::memset(payload->GetData(), 0x5A, kBenchPayload);
        const Ostrel::InetAddress toB("127.0.0.1", b.port);
        int64_t packets = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            const int64_t before = streamA.received;
            streamA.SendTo(toB, payload);
            for (int spin = 0; spin < 100000 && streamA.received == before; ++spin) {
                b.scheduler.Dispatch(0xFFFFFFFF, 0);
                a.scheduler.Dispatch(0xFFFFFFFF, 0);
            }
            if (streamA.received != before)
                packets += 2;
            if (packets >= kMaxPackets ||
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kMaxSeconds)
                break;
        }
        state.counters["packets/s"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
        payload->ReleaseRef();
    }
    Ostrel::GetStreamSettings(kBenchStreamType) = saved;
}

void BM_TransportJobPassFourIdleSockets(benchmark::State& state) {
    Ostrel::SetThreadedScheduling(false);
    BenchTransport t;
    for (uint32_t type = 1; type <= 3; ++type)
        t.transport->Listen(0, nullptr, false, type);
    for (auto _ : state)
        t.transport->RunOnce();
    state.counters["sockets"] = static_cast<double>(t.transport->GetListeningPortCount());
}

} // namespace

BENCHMARK(BM_RawEchoPair)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_TransportEchoPair)->Arg(0)->Arg(1)->ArgName("bundling")->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_TransportJobPassFourIdleSockets)->UseRealTime();
