#include "ostrel/transport/packet.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/watermark.h"
#include "ostrel/transport/compressionalgorithm.h"
#include "ostrel/transport/encryptionalgorithm.h"
#include "ostrel/transport/stream.h"
#include "ostrel/transport/streamsettings.h"

#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {

constexpr uint32_t kPacketQuantityPeriod = 60000;
constexpr uint32_t kTransformRoom = 64;
constexpr uint32_t kMaxSizeField = 0xFFFF;

struct PacketQuantity {
    MutexPrimitive lock;
    WaterMark mark{"Packet Quantity", true, kPacketQuantityPeriod, ""};

    static PacketQuantity& Get() {
        static PacketQuantity* quantity = new PacketQuantity();
        return *quantity;
    }
};

const char* const kPacketTypeColumns[8] = {"SYN        (", "CONNECT    (", "DATA       (", "DISCONNECT (",
                                           "PING       (", "USER       (", "ROUTE      (", "RAW        ("};

} // namespace

Packet::Packet() {
    PacketQuantity& quantity = PacketQuantity::Get();
    ScopedCS hold(quantity.lock);
    quantity.mark.Add(1);
}

Packet::~Packet() {
    if (m_payload != nullptr)
        m_payload->ReleaseRef();
    PacketQuantity& quantity = PacketQuantity::Get();
    ScopedCS hold(quantity.lock);
    quantity.mark.Subtract(1);
}

WaterMark& Packet::GetQuantityWaterMark() { return PacketQuantity::Get().mark; }

void Packet::SetSignature(const uint8_t signature[4]) { std::memcpy(m_signature, signature, 4); }

void Packet::SetPayload(Buffer* payload) {
    if (payload != nullptr)
        payload->AcquireRef();
    if (m_payload != nullptr)
        m_payload->ReleaseRef();
    m_payload = payload;
}

uint32_t Packet::GetSize() const {
    const uint32_t payload = m_payload != nullptr ? m_payload->PeekContentSize() : 0;
    return GetType() == RAW ? payload : payload + kHeaderAllowance;
}

void Packet::FormatDumpLine(char* line, uint32_t size) const {
    const bool out = IsOutgoing();
    const uint8_t local = out ? m_source : m_destination;
    const uint8_t remote = out ? m_destination : m_source;
    char prefix[64];
    std::snprintf(prefix, sizeof(prefix), "(%5d)(%5d)(%5d) ", m_sessionId, m_sequenceId,
                  static_cast<int>(static_cast<uint16_t>(GetSize())));
    const char flags[5] = {HasFlag(kFlagReliable) ? 'R' : ' ', HasFlag(kFlagAck) ? 'A' : ' ',
                           HasFlag(kFlagNeedAck) ? 'W' : ' ', HasFlag(kFlagV) ? 'V' : ' ', '\0'};
    char peer[32];
    m_peer.ToText(peer);
    std::snprintf(line, size, "(%s) %s%s%s)  %u,%u%s %s,%u", GetStreamTypeName(VPort::GetStreamType(local)), prefix,
                  kPacketTypeColumns[GetType()], flags, static_cast<unsigned>(m_localUdpPort),
                  static_cast<unsigned>(VPort::GetPort(local)), out ? "->" : "<-", peer,
                  static_cast<unsigned>(VPort::GetPort(remote)));
}

void Packet::Dump(uint32_t mask) const {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(mask))
        return;
    const uint8_t local = IsOutgoing() ? m_source : m_destination;
    if (!trace->HasFlags(mask) && !GetStreamSettings(VPort::GetStreamType(local)).GetTracePackets())
        return;
    char line[256];
    FormatDumpLine(line, sizeof(line));
    trace->Print("%s", line);
}

void RetransmissionRecord::StartResendTimer() {
    m_resendTime = Time::Now();
    m_resendTime.Add64(m_timeout);
}

bool RetransmissionRecord::IsResendTimePassed() const { return Time::Now() > m_resendTime; }

void RetransmissionRecord::SetGiveUpTime(uint32_t millisecondsFromNow) {
    m_giveUpTime = Time::Now();
    m_giveUpTime.Add64(millisecondsFromNow);
}

bool RetransmissionRecord::IsGiveUpTimePassed() const {
    return m_giveUpTime.GetValue() != 0 && Time::Now() > m_giveUpTime;
}

PacketOut::PacketOut(EndPoint* owner, uint8_t type, uint8_t flags, Buffer* payload) : m_owner(owner) {
    m_typeFlags = static_cast<uint8_t>((type & kTypeMask) | (flags & kFlagMask));
    SetPayload(payload);
    if (flags & kFlagNeedAck)
        m_retransmission = new ("PacketOut", __LINE__) RetransmissionRecord();
}

PacketOut::~PacketOut() { delete m_retransmission; }

bool PacketOut::Serialize(ByteStream& out) {
    Buffer* target = out.GetBuffer();
    const uint32_t start = target->GetContentSize();
    if (GetType() == RAW) {
        if (m_payload != nullptr && !out.Put(m_payload->GetData(), m_payload->GetContentSize())) {
            out.SetContentSize(start);
            return false;
        }
        return true;
    }
    StreamSettings& settings = GetStreamSettings(GetSourceStreamType());
    if (settings.IsBundlingEnabled())
        m_typeFlags |= kFlagHasSize;
    uint8_t header[kFixedHeaderSize + 4];
    header[0] = m_source;
    header[1] = m_destination;
    header[2] = m_typeFlags;
    header[3] = m_sessionId;
    std::memcpy(header + 4, m_signature, 4);
    header[8] = static_cast<uint8_t>(m_sequenceId);
    header[9] = static_cast<uint8_t>(m_sequenceId >> 8);
    uint32_t length = kFixedHeaderSize;
    if (GetType() == SYN || GetType() == CONNECT) {
        for (int i = 0; i < 4; ++i)
            header[length++] = static_cast<uint8_t>(m_connectionSignature >> (8 * i));
    } else if (GetType() == DATA) {
        header[length++] = m_partNumber;
    }
    bool written = out.Put(header, length);

    Buffer compressed(0u);
    Buffer encrypted(0u);
    Buffer* current = m_payload;
    if (written && current != nullptr) {
        if (CompressionAlgorithm* compression = settings.GetCompressionAlgorithm()) {
            compressed.Resize(current->GetContentSize() + kTransformRoom);
            compression->Compress(*current, compressed);
            current = &compressed;
        }
        if (EncryptionAlgorithm* encryption = settings.GetEncryptionAlgorithm()) {
            encrypted.Resize(current->GetContentSize() + kTransformRoom);
            encryption->Encrypt(*current, encrypted);
            current = &encrypted;
        }
    }
    const uint32_t payloadSize = current != nullptr ? current->GetContentSize() : 0;
    if (written && (m_typeFlags & kFlagHasSize)) {
        // The size field has 16 bits; a payload grown past them would be read wrong.
        const uint8_t sizeField[2] = {static_cast<uint8_t>(payloadSize), static_cast<uint8_t>(payloadSize >> 8)};
        written = payloadSize <= kMaxSizeField && out.Put(sizeField, 2);
    }
    if (written && payloadSize != 0)
        written = out.Put(current->GetData(), payloadSize);
    if (written) {
        const uint32_t end = target->GetContentSize();
        const uint8_t sum = Buffer::ComputeChecksum(target->GetData() + start, end - start, settings.GetChecksumSeed());
        written = out.Put(&sum, 1);
    }
    if (!written)
        out.SetContentSize(start);
    return written;
}

bool PacketOut::IsReadyToSend(const Time&) const {
    if (GetType() == RAW || m_sendAtOnce)
        return true;
    return !(m_queuedTime > GetStreamSettings(GetSourceStreamType()).GetBundling().GetWindowStart());
}

bool PacketOut::MayShareDatagramWith(const PacketOut& other) const {
    if (other.GetType() == RAW || GetType() == RAW)
        return false;
    return GetStreamSettings(other.GetSourceStreamType()).IsBundlingEnabled() && other.m_peer == m_peer &&
           other.m_localUdpPort == m_localUdpPort;
}

} // namespace Ostrel
