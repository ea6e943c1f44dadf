// The packet writer's whole path (serialize, checksum, zlib, RC4) per 963-byte payload
// beside zlib's own compress2 on the same payloads; RC4 beside memcpy; the socket
// send/receive loop beside a plain sendto/recvfrom loop on loopback.
#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/rc4encryption.h"
#include "ostrel/transport/socket.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/zlibcompression.h"
#include "platform/iocp/iocp.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kPayloadSize = 963;
constexpr int kPayloadCount = 16;

// Remote-call-like payloads: small integers, ids and short names; zlib gets about 2:1.
const std::vector<std::vector<uint8_t>>& Payloads() {
    static const std::vector<std::vector<uint8_t>> payloads = [] {
        std::mt19937 random(1);
        const char* words[] = {"PlayerName", "Score", "Region", "Session", "Gathering", "Rank", "Friend", "Status"};
        std::vector<std::vector<uint8_t>> out;
        for (int p = 0; p < kPayloadCount; ++p) {
            std::vector<uint8_t> bytes;
            while (bytes.size() < kPayloadSize) {
                const char* word = words[random() % 8];
                const uint32_t value = random() % 100000;
                bytes.push_back(static_cast<uint8_t>(std::strlen(word)));
                bytes.insert(bytes.end(), word, word + std::strlen(word));
                for (int i = 0; i < 4; ++i)
                    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
            }
            bytes.resize(kPayloadSize);
            out.push_back(bytes);
        }
        return out;
    }();
    return payloads;
}

void BM_PacketSerializeZlibRC4(benchmark::State& state) {
    Ostrel::ZLibCompression zlib;
    Ostrel::RC4Encryption rc4;
    Ostrel::StreamSettings saved = Ostrel::GetStreamSettings(3);
    Ostrel::StreamSettings& settings = Ostrel::GetStreamSettings(3);
    settings.SetCompressionAlgorithm(&zlib);
    settings.SetEncryptionAlgorithm(&rc4);
    settings.SetChecksumSeedFromKey("benchmark key");
    std::vector<Ostrel::PacketOut*> packets;
    for (const std::vector<uint8_t>& bytes : Payloads()) {
        auto* payload = new Ostrel::Buffer(kPayloadSize);
        payload->Write(bytes.data(), kPayloadSize);
        auto* packet = new Ostrel::PacketOut(nullptr, Ostrel::Packet::DATA, 0x30, payload);
        payload->ReleaseRef();
        packet->SetSourceVPort(0x3F);
        packet->SetDestinationVPort(0x31);
        packets.push_back(packet);
    }
    auto* datagram = new Ostrel::Buffer(2048u);
    Ostrel::ByteStream stream(datagram);
    size_t next = 0;
    uint64_t bytesOut = 0;
    for (auto _ : state) {
        stream.Reset();
        datagram->Clear();
        if (!packets[next]->Serialize(stream))
            state.SkipWithError("serialize failed");
        bytesOut += datagram->PeekContentSize();
        next = (next + 1) % packets.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["wire bytes"] = static_cast<double>(bytesOut) / static_cast<double>(state.iterations());
    for (Ostrel::PacketOut* packet : packets)
        packet->ReleaseRef();
    datagram->ReleaseRef();
    settings = saved;
}
BENCHMARK(BM_PacketSerializeZlibRC4);

void BM_ZlibCompress2(benchmark::State& state) {
    std::vector<uint8_t> out(compressBound(kPayloadSize));
    size_t next = 0;
    for (auto _ : state) {
        uLongf length = out.size();
        compress2(out.data(), &length, Payloads()[next].data(), kPayloadSize, Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
        next = (next + 1) % Payloads().size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_ZlibCompress2);

void BM_RC4Transform(benchmark::State& state) {
    Ostrel::RC4Encryption rc4;
    std::vector<uint8_t> bytes = Payloads()[0];
    for (auto _ : state) {
        rc4.Transform(bytes.data(), kPayloadSize);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_RC4Transform);

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> from = Payloads()[0];
    std::vector<uint8_t> to(kPayloadSize);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kPayloadSize);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPayloadSize);
}
BENCHMARK(BM_Memcpy);

// One datagram out and back in per iteration, through the middleware's sockets.
void BM_SocketSendReceive(benchmark::State& state) {
    int error = 0;
    Platform::Iocp::Port* port = Platform::Iocp::CreatePort(&error);
    Ostrel::Socket sender(0, port);
    Ostrel::Socket receiver(0, port);
    Ostrel::InetAddress a("127.0.0.1", 0);
    Ostrel::InetAddress b("127.0.0.1", 0);
    if (!sender.Open(true) || !receiver.Open(true) || !sender.Bind(a) || !receiver.Bind(b)) {
        state.SkipWithError("no loopback sockets");
        return;
    }
    sender.SetRecvBufferSize(1 << 20);
    receiver.SetRecvBufferSize(1 << 20);
    const std::vector<uint8_t>& payload = Payloads()[0];
    uint8_t inbox[1000];
    Ostrel::InetAddress from;
    Ostrel::IOCompletionContext send;
    Ostrel::IOCompletionContext receive;
    for (auto _ : state) {
        sender.SendTo(payload.data(), kPayloadSize, receiver.GetLocalAddress(), &send);
        receiver.RecvFrom(inbox, sizeof(inbox), &from, &receive);
        if (receive.state == Ostrel::IOCompletionContext::IO_PENDING) {
            uint32_t bytes = 0;
            uintptr_t key = 0;
            void* record = nullptr;
            const bool ok = Platform::Iocp::GetQueuedCompletionStatus(port, &bytes, &key, &record, 1000, &error);
            if (record == nullptr) {
                state.SkipWithError("no completion");
                break;
            }
            Ostrel::Socket::CompleteRequest(static_cast<Ostrel::IOCompletionContext*>(record), ok, bytes, error);
        }
        if (receive.bytesTransferred != kPayloadSize) {
            state.SkipWithError("short datagram");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    sender.Close();
    receiver.Close();
    Platform::Iocp::DestroyPort(port);
}
BENCHMARK(BM_SocketSendReceive);

void BM_PlainUdpSendReceive(benchmark::State& state) {
    int sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int big = 1 << 20;
    setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    if (bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    const std::vector<uint8_t>& payload = Payloads()[0];
    uint8_t inbox[1000];
    for (auto _ : state) {
        sendto(sender, payload.data(), kPayloadSize, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
               sizeof(address));
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        if (recvfrom(receiver, inbox, sizeof(inbox), 0, reinterpret_cast<sockaddr*>(&from), &fromLength) !=
            static_cast<ssize_t>(kPayloadSize)) {
            state.SkipWithError("short datagram");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    close(sender);
    close(receiver);
}
BENCHMARK(BM_PlainUdpSendReceive);

} // namespace
