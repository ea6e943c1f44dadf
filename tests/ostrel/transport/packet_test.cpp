// PRUDP packets: the golden table both ways, the writer's flags and refusals, the reader's
// refusals, the dump line and a round trip over every type, flag set and payload size.
#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/log.h"
#include "ostrel/prudpgolden.h"
#include "ostrel/prudpstubs.h"
#include "ostrel/support.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/packetin.h"
#include "ostrel/transport/rc4encryption.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/zlibcompression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Ostrel;
using OstrelTest::GoldenPacket;

namespace {

// Every stream type's settings put back as they were, so tests never leak settings.
class PacketSettingsScope {
public:
    PacketSettingsScope() {
        for (int32_t t = 0; t < 16; ++t)
            m_saved.push_back(GetStreamSettings(t));
    }
    ~PacketSettingsScope() {
        for (int32_t t = 0; t < 16; ++t)
            GetStreamSettings(t) = m_saved[static_cast<size_t>(t)];
    }

private:
    std::vector<StreamSettings> m_saved;
};

void PlainSettings(int32_t type, bool bundling, uint8_t seed) {
    StreamSettings& settings = GetStreamSettings(type);
    settings = StreamSettings();
    settings.SetChecksumSeed(seed);
    if (bundling)
        settings.GetBundling().Enable(0);
}

PacketOut* MakeGolden(const GoldenPacket& golden) {
    Buffer* payload = nullptr;
    if (!golden.payload.empty()) {
        payload = new Buffer(64u);
        payload->Write(golden.payload.data(), static_cast<uint32_t>(golden.payload.size()));
    }
    PacketOut* packet = new PacketOut(nullptr, golden.type, golden.flags, payload);
    if (payload)
        payload->ReleaseRef();
    packet->SetSourceVPort(golden.source);
    packet->SetDestinationVPort(golden.destination);
    packet->SetSessionID(golden.session);
    packet->SetSignature(OstrelTest::kGoldenSignature);
    packet->SetSequenceID(golden.sequence);
    packet->SetConnectionSignature(golden.connectionSignature);
    packet->SetPartNumber(golden.part);
    packet->SetPeerAddress(InetAddress(OstrelTest::kGoldenPeer, OstrelTest::kGoldenPeerPort));
    packet->SetLocalUdpPort(OstrelTest::kGoldenLocalPort);
    return packet;
}

std::vector<uint8_t> Serialized(PacketOut* packet) {
    Buffer* buffer = new Buffer(16u);
    ByteStream stream(buffer);
    buffer->ReleaseRef();
    EXPECT_TRUE(packet->Serialize(stream));
    return std::vector<uint8_t>(buffer->GetData(), buffer->GetData() + buffer->GetContentSize());
}

// A datagram's bytes behind a stream at position 0.
struct Datagram {
    explicit Datagram(const std::vector<uint8_t>& bytes) : buffer(new Buffer(static_cast<uint32_t>(bytes.size() + 1))) {
        buffer->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream = new ByteStream(buffer);
        buffer->ReleaseRef();
    }
    ~Datagram() { delete stream; }
    Buffer* buffer;
    ByteStream* stream;
};

PacketIn* NewIncoming() {
    PacketIn* packet = new PacketIn();
    packet->SetPeerAddress(InetAddress(OstrelTest::kGoldenPeer, OstrelTest::kGoldenPeerPort));
    return packet;
}

bool HasLineWith(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

struct TraceFlagsScope {
    explicit TraceFlagsScope(uint32_t flags) : saved(TraceLog::GetInstance()->GetFlags()) {
        TraceLog::GetInstance()->ResetFlags(flags);
    }
    ~TraceFlagsScope() { TraceLog::GetInstance()->ResetFlags(saved); }
    uint32_t saved;
};

} // namespace

TEST(PacketGolden, WriterProducesTheTableAndTheDumpLine) {
    PacketSettingsScope scope;
    TraceFlagsScope flags(TraceLog::D_TRACE_TRANSPORT_PROTO);
    for (const GoldenPacket& golden : OstrelTest::GoldenPackets()) {
        SCOPED_TRACE(golden.name);
        PlainSettings(golden.source >> 4, golden.bundling, golden.seed);
        PacketOut* packet = MakeGolden(golden);
        EXPECT_EQ(Serialized(packet), golden.bytes);
        EXPECT_EQ(packet->GetSize(), golden.payload.size() + Packet::kHeaderAllowance);
        OstrelTest::Capture().Take();
        packet->Dump(TraceLog::D_TRACE_TRANSPORT_PROTO);
        EXPECT_TRUE(HasLineWith(OstrelTest::Capture().Take(), golden.dumpOut));
        packet->ReleaseRef();
    }
}

TEST(PacketGolden, ReaderAcceptsTheTable) {
    PacketSettingsScope scope;
    for (const GoldenPacket& golden : OstrelTest::GoldenPackets()) {
        SCOPED_TRACE(golden.name);
        PlainSettings(golden.source >> 4, golden.bundling, golden.seed);
        Datagram datagram(golden.bytes);
        PacketIn* packet = NewIncoming();
        uint32_t end = 0;
        ASSERT_TRUE(packet->Parse(*datagram.stream, &end));
        EXPECT_EQ(end, golden.bytes.size());
        EXPECT_EQ(packet->GetSourceVPort(), golden.source);
        EXPECT_EQ(packet->GetDestinationVPort(), golden.destination);
        EXPECT_EQ(packet->GetType(), golden.type);
        EXPECT_EQ(packet->GetFlags() & ~Packet::kFlagHasSize, golden.flags);
        EXPECT_EQ(packet->GetSessionID(), golden.session);
        EXPECT_EQ(packet->GetSequenceID(), golden.sequence);
        EXPECT_EQ(std::vector<uint8_t>(packet->GetSignature(), packet->GetSignature() + 4),
                  std::vector<uint8_t>(OstrelTest::kGoldenSignature, OstrelTest::kGoldenSignature + 4));
        if (golden.type == Packet::SYN || golden.type == Packet::CONNECT) {
            EXPECT_EQ(packet->GetConnectionSignature(), golden.connectionSignature);
        }
        Buffer* payload = packet->GetPayload();
        EXPECT_EQ(std::vector<uint8_t>(payload->GetData(), payload->GetData() + payload->GetContentSize()),
                  golden.payload);
        packet->ReleaseRef();
    }
}

TEST(PacketGolden, IncomingDumpShowsTheLocalSideAsDestination) {
    PacketSettingsScope scope;
    TraceFlagsScope flags(TraceLog::D_TRACE_TRANSPORT_PROTO);
    const GoldenPacket& golden = OstrelTest::GoldenPackets()[0];
    PlainSettings(1, false, 0);
    Datagram datagram(golden.bytes);
    PacketIn* packet = NewIncoming();
    packet->SetLocalUdpPort(5000);
    ASSERT_TRUE(packet->Parse(*datagram.stream, nullptr));
    OstrelTest::Capture().Take();
    packet->Dump(TraceLog::D_TRACE_TRANSPORT_PROTO);
    EXPECT_TRUE(HasLineWith(OstrelTest::Capture().Take(),
                            "(DO) (    7)(  258)(   32) DATA       (R W )  5000,14<- 127.0.0.1:3074,15"));
    packet->ReleaseRef();
}

TEST(PacketDump, PartialMaskNeedsTheTypesTraceSwitch) {
    PacketSettingsScope scope;
    TraceFlagsScope flags(TraceLog::D_TRACE_TRANSPORT_PROTO);
    PacketOut* packet = MakeGolden(OstrelTest::GoldenPackets()[0]);
    const uint32_t partial = TraceLog::D_TRACE_TRANSPORT_PROTO | TraceLog::D_TRACE_TRANSPORT;
    OstrelTest::Capture().Take();
    packet->Dump(partial);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    GetStreamSettings(1).SetTracePackets(true);
    packet->Dump(partial);
    EXPECT_EQ(OstrelTest::Capture().Take().size(), 1u);
    packet->Dump(TraceLog::D_TRACE_TRANSPORT);  // shares no bit
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    packet->ReleaseRef();
}

TEST(PacketOut, RetransmissionRecordOnlyWithNeedAck) {
    OstrelTest::PRUDPEndPoint endpoint;
    PacketOut* reliable = new PacketOut(&endpoint, Packet::DATA, 0x30, nullptr);
    EXPECT_EQ(reliable->GetOwner(), &endpoint);
    PacketOut* plain = new PacketOut(nullptr, Packet::DATA, 0x10, nullptr);
    EXPECT_NE(reliable->GetRetransmissionRecord(), nullptr);
    EXPECT_EQ(plain->GetRetransmissionRecord(), nullptr);
    EXPECT_EQ(reliable->GetTypeAndFlags(), 0x32);
    reliable->ReleaseRef();
    plain->ReleaseRef();
}

TEST(PacketOut, RetransmissionRecordTimes) {
    OstrelTest::ScriptedTime clock(5000);
    OstrelTest::ScopedTimeProvider use(&clock);
    RetransmissionRecord record;
    EXPECT_FALSE(record.IsGiveUpTimePassed());  // never set
    record.SetTimeout(300);
    record.StartResendTimer();
    record.SetGiveUpTime(1000);
    clock.Advance(300);
    EXPECT_FALSE(record.IsResendTimePassed());
    clock.Advance(1);
    EXPECT_TRUE(record.IsResendTimePassed());
    EXPECT_FALSE(record.IsGiveUpTimePassed());
    clock.Advance(700);
    EXPECT_TRUE(record.IsGiveUpTimePassed());
}

TEST(PacketOut, RawIsItsPayloadAloneAndNeverShares) {
    PacketSettingsScope scope;
    PlainSettings(1, true, 0);
    Buffer* payload = new Buffer(8u);
    payload->Write("raw!", 4);
    PacketOut* raw = new PacketOut(nullptr, Packet::RAW, 0, payload);
    PacketOut* data = new PacketOut(nullptr, Packet::DATA, 0, payload);
    payload->ReleaseRef();
    for (PacketOut* p : {raw, data}) {
        p->SetSourceVPort(0x1F);
        p->SetPeerAddress(InetAddress("10.0.0.1", 1));
    }
    EXPECT_EQ(Serialized(raw), (std::vector<uint8_t>{'r', 'a', 'w', '!'}));
    EXPECT_EQ(raw->GetSize(), 4u);
    EXPECT_TRUE(data->MayShareDatagramWith(*data));
    // A RAW packet after a bundled DATA packet would be read as a PRUDP packet and lost.
    EXPECT_FALSE(raw->MayShareDatagramWith(*data));
    EXPECT_FALSE(data->MayShareDatagramWith(*raw));
    raw->ReleaseRef();
    data->ReleaseRef();
}

TEST(PacketOut, SharingNeedsBundlingSamePeerAndLocalPort) {
    PacketSettingsScope scope;
    PlainSettings(1, false, 0);
    PacketOut* a = new PacketOut(nullptr, Packet::DATA, 0, nullptr);
    PacketOut* b = new PacketOut(nullptr, Packet::DATA, 0, nullptr);
    for (PacketOut* p : {a, b}) {
        p->SetSourceVPort(0x1F);
        p->SetPeerAddress(InetAddress("10.0.0.1", 1));
    }
    EXPECT_FALSE(b->MayShareDatagramWith(*a));
    GetStreamSettings(1).GetBundling().Enable(0);
    EXPECT_TRUE(b->MayShareDatagramWith(*a));
    b->SetLocalUdpPort(9);
    EXPECT_FALSE(b->MayShareDatagramWith(*a));
    b->SetLocalUdpPort(0);
    b->SetPeerAddress(InetAddress("10.0.0.1", 2));
    EXPECT_FALSE(b->MayShareDatagramWith(*a));
    a->ReleaseRef();
    b->ReleaseRef();
}

TEST(PacketOut, ReadyToSendFollowsTheBundlingWindow) {
    PacketSettingsScope scope;
    OstrelTest::ScriptedTime clock(10000);
    OstrelTest::ScopedTimeProvider use(&clock);
    PlainSettings(1, false, 0);
    GetStreamSettings(1).GetBundling().Enable(100);
    PacketOut* packet = new PacketOut(nullptr, Packet::DATA, 0, nullptr);
    packet->SetSourceVPort(0x1F);
    clock.Advance(50);
    packet->SetQueuedTime(Time::Now());
    EXPECT_FALSE(packet->IsReadyToSend(Time::Now()));
    clock.Advance(51);  // +101: the window moves to the present
    EXPECT_TRUE(packet->IsReadyToSend(Time::Now()));
    packet->SetQueuedTime(Time::Now() + 1);
    packet->SetSendAtOnce(true);
    EXPECT_TRUE(packet->IsReadyToSend(Time::Now()));
    packet->ReleaseRef();
}

TEST(PacketOut, SizeFieldOverflowIsRefusedAndLeavesTheStream) {
    PacketSettingsScope scope;
    PlainSettings(1, true, 0);
    Buffer* payload = new Buffer(70000u);
    std::vector<uint8_t> bytes(70000, 7);
    payload->Write(bytes.data(), 70000);
    PacketOut* packet = new PacketOut(nullptr, Packet::DATA, 0, payload);
    payload->ReleaseRef();
    packet->SetSourceVPort(0x1F);
    Buffer* buffer = new Buffer(16u);
    buffer->Write("xy", 2);
    ByteStream stream(buffer);
    buffer->ReleaseRef();
    EXPECT_FALSE(packet->Serialize(stream));
    EXPECT_EQ(buffer->GetContentSize(), 2u);
    packet->ReleaseRef();
}

TEST(PacketOut, SerializeLeavesThePlainPayloadForRetransmission) {
    PacketSettingsScope scope;
    ZLibCompression zlib;
    RC4Encryption rc4;
    PlainSettings(2, true, 0);
    GetStreamSettings(2).SetCompressionAlgorithm(&zlib);
    GetStreamSettings(2).SetEncryptionAlgorithm(&rc4);
    Buffer* payload = new Buffer(64u);
    payload->Write("same text same text same text", 29);
    PacketOut* packet = new PacketOut(nullptr, Packet::DATA, 0x30, payload);
    packet->SetSourceVPort(0x2F);
    const std::vector<uint8_t> first = Serialized(packet);
    EXPECT_EQ(Serialized(packet), first);
    EXPECT_EQ(payload->GetContentSize(), 29u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(payload->GetData()), 29), "same text same text same text");
    payload->ReleaseRef();
    packet->ReleaseRef();
}

// Every truncation of every golden packet is refused, with the line that names what was missing.
TEST(PacketIn, EveryTruncationIsRefused) {
    PacketSettingsScope scope;
    for (const GoldenPacket& golden : OstrelTest::GoldenPackets()) {
        PlainSettings(golden.source >> 4, golden.bundling, golden.seed);
        const bool hasSize = golden.bundling;
        const size_t typeFields = golden.type <= 1 ? 4 : golden.type == 2 ? 1 : 0;
        for (size_t length = 0; length < golden.bytes.size(); ++length) {
            SCOPED_TRACE(std::string(golden.name) + " cut to " + std::to_string(length));
            std::vector<uint8_t> cut(golden.bytes.begin(), golden.bytes.begin() + static_cast<long>(length));
            Datagram datagram(cut);
            PacketIn* packet = NewIncoming();
            OstrelTest::Capture().Take();
            EXPECT_FALSE(packet->Parse(*datagram.stream, nullptr));
            const std::vector<std::string> lines = OstrelTest::Capture().Take();
            const char* expected = nullptr;
            if (length >= 10 && length < 10 + typeFields)
                expected = golden.type <= 1 ? "Unable to extract: ConnectionSignature" : "Unable to extract: PartNumber";
            else if (hasSize && length >= 10 + typeFields && length < 12 + typeFields)
                expected = "Unable to extract: PayloadSize";
            else if (hasSize && length >= 12 + typeFields)
                expected = "Corrupted Payload size field from 127.0.0.1:3074, ignoring the packet.";
            if (expected != nullptr) {
                EXPECT_TRUE(HasLineWith(lines, expected));
            } else {
                EXPECT_TRUE(lines.empty());
            }
            packet->ReleaseRef();
        }
    }
}

TEST(PacketIn, Refusals) {
    PacketSettingsScope scope;
    PlainSettings(1, false, 0);
    PlainSettings(8, false, 0);
    const std::vector<uint8_t> good = OstrelTest::GoldenPackets()[0].bytes;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> wrongSum = good;
    wrongSum.back() ^= 1;
    cases.push_back({"wrong checksum", wrongSum, false});
    auto withSource = [&](uint8_t source) {
        std::vector<uint8_t> bytes = good;
        bytes[0] = source;
        bytes.back() = Buffer::ComputeChecksum(bytes.data(), static_cast<uint32_t>(bytes.size() - 1), 0);
        return bytes;
    };
    cases.push_back({"source type 9", withSource(0x90), false});
    cases.push_back({"source type 8", withSource(0x8F), true});
    cases.push_back({"ten bytes", std::vector<uint8_t>(good.begin(), good.begin() + 10), false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Datagram datagram(c.bytes);
        PacketIn* packet = NewIncoming();
        EXPECT_EQ(packet->Parse(*datagram.stream, nullptr), c.accepted);
        packet->ReleaseRef();
    }
}

TEST(PacketIn, SizeEndingBeforeTheDatagramEndLeavesTheRestForTheNextPacket) {
    PacketSettingsScope scope;
    PlainSettings(1, true, 0);
    const GoldenPacket& bundled = OstrelTest::GoldenPackets()[1];
    const GoldenPacket& syn = OstrelTest::GoldenPackets()[2];
    std::vector<uint8_t> both = bundled.bytes;
    both.insert(both.end(), syn.bytes.begin(), syn.bytes.end());
    Datagram datagram(both);
    PacketIn* first = NewIncoming();
    uint32_t end = 0;
    ASSERT_TRUE(first->Parse(*datagram.stream, &end));
    EXPECT_EQ(end, bundled.bytes.size());
    PacketIn* second = NewIncoming();
    ASSERT_TRUE(second->Parse(*datagram.stream, &end));
    EXPECT_EQ(end, both.size());
    EXPECT_EQ(second->GetType(), Packet::SYN);
    EXPECT_EQ(second->GetConnectionSignature(), 0x11223344u);
    first->ReleaseRef();
    second->ReleaseRef();
}

TEST(PacketIn, CorruptCompressedPayloadFailsWithTheTransportError) {
    PacketSettingsScope scope;
    ZLibCompression zlib;
    PlainSettings(2, false, 0);
    GetStreamSettings(2).SetCompressionAlgorithm(&zlib);
    // Ratio byte 3, then bytes that are no zlib stream.
    std::vector<uint8_t> bytes = {0x2F, 0x2E, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0x12, 0x34, 0x56, 0x78};
    bytes.push_back(Buffer::ComputeChecksum(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    Datagram datagram(bytes);
    PacketIn* packet = NewIncoming();
    OstrelTest::Capture().Take();
    EXPECT_FALSE(packet->Parse(*datagram.stream, nullptr));
    const std::vector<std::string> lines = OstrelTest::Capture().Take();
    EXPECT_TRUE(HasLineWith(lines, "Got Z_DATA_ERROR."));
    EXPECT_TRUE(HasLineWith(lines, "Transport::DecompressionFailure (8005000c)"));
    EXPECT_TRUE(HasLineWith(lines, "An error occured while decompressing received data."));
    packet->ReleaseRef();
}

// Round trip over every packet type, flag set, bundling, engines and payload size.
TEST(PacketProperty, WriterAndReaderAgree) {
    PacketSettingsScope scope;
    ZLibCompression zlib;
    RC4Encryption rc4;
    std::mt19937 random(7);
    const uint8_t flagSets[] = {0x00, 0x08, 0x30, 0xB8};
    const uint32_t sizes[] = {0, 1, 2, 3, 4, 5, 31, 100, 255, 256, 511, 962, 963};
    uint32_t checked = 0;
    for (int engines = 0; engines < 2; ++engines) {
        for (int bundling = 0; bundling < 2; ++bundling) {
            const int32_t streamType = engines ? 2 : 3;
            PlainSettings(streamType, bundling != 0, 0x5A);
            if (engines) {
                GetStreamSettings(streamType).SetCompressionAlgorithm(&zlib);
                GetStreamSettings(streamType).SetEncryptionAlgorithm(&rc4);
            }
            for (uint8_t type = 0; type < 8; ++type) {
                for (uint8_t flags : flagSets) {
                    for (uint32_t size : sizes) {
                        SCOPED_TRACE(::testing::Message() << "engines " << engines << " bundling " << bundling
                                                          << " type " << int(type) << " flags " << int(flags)
                                                          << " size " << size);
                        std::vector<uint8_t> bytes(size);
                        const bool compressible = (size % 2) == 0;
                        for (uint32_t i = 0; i < size; ++i)
                            bytes[i] = compressible ? static_cast<uint8_t>(i / 16) : static_cast<uint8_t>(random());
                        Buffer* payload = nullptr;
                        if (size != 0) {
                            payload = new Buffer(size);
                            payload->Write(bytes.data(), size);
                        }
                        PacketOut* out = new PacketOut(nullptr, type, flags, payload);
                        if (payload)
                            payload->ReleaseRef();
                        out->SetSourceVPort(VPort::Make(static_cast<uint32_t>(streamType), 15));
                        out->SetDestinationVPort(VPort::Make(static_cast<uint32_t>(streamType), 1));
                        out->SetSessionID(static_cast<uint8_t>(size));
                        out->SetSequenceID(static_cast<uint16_t>(size * 7 + type));
                        out->SetConnectionSignature(0xA5A50000u + size);
                        out->SetPartNumber(static_cast<uint8_t>(size));
                        const std::vector<uint8_t> wire = Serialized(out);
                        if (type == Packet::RAW) {
                            EXPECT_EQ(wire, bytes);
                            out->ReleaseRef();
                            continue;
                        }
                        Datagram datagram(wire);
                        PacketIn* in = NewIncoming();
                        uint32_t end = 0;
                        ASSERT_TRUE(in->Parse(*datagram.stream, &end));
                        EXPECT_EQ(end, wire.size());
                        EXPECT_EQ(in->GetTypeAndFlags(), out->GetTypeAndFlags());
                        EXPECT_EQ(in->GetSequenceID(), out->GetSequenceID());
                        EXPECT_EQ(in->GetSessionID(), out->GetSessionID());
                        if (type <= 1) {
                            EXPECT_EQ(in->GetConnectionSignature(), out->GetConnectionSignature());
                        }
                        if (type == Packet::DATA) {
                            EXPECT_EQ(in->GetPartNumber(), out->GetPartNumber());
                        }
                        Buffer* got = in->GetPayload();
                        EXPECT_EQ(std::vector<uint8_t>(got->GetData(), got->GetData() + got->GetContentSize()), bytes);
                        in->ReleaseRef();
                        out->ReleaseRef();
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_EQ(checked, 2u * 2u * 7u * 4u * (sizeof(sizes) / sizeof(sizes[0])));
}

// Every payload size an endpoint may send, through both engines and the size field.
TEST(PacketProperty, EveryPayloadSizeUpToTheFragmentLimit) {
    PacketSettingsScope scope;
    ZLibCompression zlib;
    RC4Encryption rc4;
    PlainSettings(3, true, 0x11);
    GetStreamSettings(3).SetCompressionAlgorithm(&zlib);
    GetStreamSettings(3).SetEncryptionAlgorithm(&rc4);
    std::mt19937 random(11);
    for (uint32_t size = 0; size <= 963; ++size) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = (size % 3 == 0) ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i % 7);
        Buffer* payload = new Buffer(size + 1);
        payload->Write(bytes.data(), size);
        PacketOut* out = new PacketOut(nullptr, Packet::DATA, 0x30, payload);
        payload->ReleaseRef();
        out->SetSourceVPort(0x3F);
        const std::vector<uint8_t> wire = Serialized(out);
        Datagram datagram(wire);
        PacketIn* in = NewIncoming();
        ASSERT_TRUE(in->Parse(*datagram.stream, nullptr));
        Buffer* got = in->GetPayload();
        ASSERT_EQ(std::vector<uint8_t>(got->GetData(), got->GetData() + got->GetContentSize()), bytes);
        in->ReleaseRef();
        out->ReleaseRef();
    }
}
