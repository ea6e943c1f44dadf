#include "ostrel/transport/packetin.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/bytestream.h"
#include "ostrel/core/log.h"
#include "ostrel/transport/compressionalgorithm.h"
#include "ostrel/transport/encryptionalgorithm.h"
#include "ostrel/transport/stream.h"
#include "ostrel/transport/streamsettings.h"

#include <algorithm>

namespace Ostrel {

namespace {

void WarnParse(const char* text) {
    if (Log::GetLevel() <= Log::kWarning)
        Log::Print(Log::kWarning, "%s", text);
}

} // namespace

PacketIn::PacketIn() {
    m_payload = new ("PacketIn", __LINE__) Buffer(kPayloadCapacity);
}

bool PacketIn::Parse(ByteStream& stream, uint32_t* endPosition) {
    Buffer* buffer = stream.GetBuffer();
    const uint32_t datagramEnd = buffer->GetContentSize();
    const uint32_t start = stream.GetPosition();
    if (start >= datagramEnd)
        return false;
    const uint8_t* data = buffer->GetData();
    uint32_t at = start;
    auto take = [&](uint32_t count) {
        if (datagramEnd - at < count)
            return false;
        at += count;
        return true;
    };
    if (!take(kFixedHeaderSize))
        return false;
    const uint8_t* header = data + start;
    m_source = header[0];
    m_destination = header[1];
    m_typeFlags = header[2];
    m_sessionId = header[3];
    std::copy(header + 4, header + 8, m_signature);
    m_sequenceId = static_cast<uint16_t>(header[8] | (header[9] << 8));
    const uint8_t type = GetType();
    if (type == SYN || type == CONNECT) {
        if (!take(4)) {
            WarnParse("Unable to extract: ConnectionSignature");
            return false;
        }
        const uint8_t* p = data + at - 4;
        m_connectionSignature = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    } else if (type == DATA) {
        if (!take(1)) {
            WarnParse("Unable to extract: PartNumber");
            return false;
        }
        m_partNumber = data[at - 1];
    }
    uint32_t packetEnd = datagramEnd;
    if (HasFlag(kFlagHasSize)) {
        if (!take(2)) {
            WarnParse("Unable to extract: PayloadSize");
            return false;
        }
        const uint32_t size = static_cast<uint32_t>(data[at - 2] | (data[at - 1] << 8));
        const uint64_t end = static_cast<uint64_t>(at) + size + 1;
        if (end > datagramEnd) {
            if (Log::GetLevel() <= Log::kWarning) {
                char peer[32];
                m_peer.ToText(peer);
                Log::Print(Log::kWarning, "Corrupted Payload size field from %s, ignoring the packet.", peer);
            }
            return false;
        }
        packetEnd = static_cast<uint32_t>(end);
    }
    if (GetSourceStreamType() > Stream::kHighestType)
        return false;
    StreamSettings& settings = GetStreamSettings(GetSourceStreamType());
    // The checksum covers this packet's bytes only and is checked before any payload work.
    if (packetEnd - start < 1 ||
        data[packetEnd - 1] != Buffer::ComputeChecksum(data + start, packetEnd - 1 - start, settings.GetChecksumSeed()))
        return false;
    const uint32_t payloadEnd = packetEnd - 1;
    m_payload->Clear();
    if (at > payloadEnd) {
        WarnParse("Buffer content size is smaller than the position of the byte stream.");
        return false;
    }
    if (endPosition != nullptr)
        *endPosition = packetEnd;
    stream.SetPosition(packetEnd);
    if (payloadEnd == at)
        return true;
    if (!m_payload->Write(data + at, payloadEnd - at))
        return false;
    if (EncryptionAlgorithm* encryption = settings.GetEncryptionAlgorithm())
        encryption->Decrypt(*m_payload);
    if (CompressionAlgorithm* compression = settings.GetCompressionAlgorithm()) {
        if (compression->Decompress(*m_payload) != 0) {
            Log::Print(Log::kError,
                       "[[Error Code == Transport::DecompressionFailure (%x)]]   An error occured while decompressing "
                       "received data.",
                       kDecompressionFailure);
            Log::Print(Log::kFatal, "It is possible that the compression algorithm used is not the same on the party's "
                                    "side. See Network::UseCompressionAlgorithm.");
            return false;
        }
    }
    return true;
}

} // namespace Ostrel
