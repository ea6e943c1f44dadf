#pragma once
// The PRUDP packet: a header addressed by two VPorts (stream type in the high nibble, port
// in the low nibble), a payload that is compressed, encrypted and checksummed per stream
// type, and its outgoing form with the retransmission record of reliable packets.

#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/time.h"
#include "ostrel/transport/inetaddress.h"

#include <cstdint>

namespace Ostrel {

class Buffer;
class ByteStream;
class EndPoint;
class WaterMark;

namespace VPort {
inline uint8_t Make(uint32_t streamType, uint32_t port) { return static_cast<uint8_t>((port & 0xF) | (streamType << 4)); }
inline uint8_t GetStreamType(uint8_t vport) { return static_cast<uint8_t>(vport >> 4); }
inline uint8_t GetPort(uint8_t vport) { return static_cast<uint8_t>(vport & 0xF); }
} // namespace VPort

class Packet : public RefCountedObject {
public:
    enum Type : uint8_t { SYN = 0, CONNECT = 1, DATA = 2, DISCONNECT = 3, PING = 4, USER = 5, ROUTE = 6, RAW = 7 };
    enum Flag : uint8_t { kFlagAck = 0x08, kFlagReliable = 0x10, kFlagNeedAck = 0x20, kFlagHasSize = 0x40, kFlagV = 0x80 };
    static constexpr uint8_t kTypeMask = 0x07;
    static constexpr uint8_t kFlagMask = 0xF8;
    // Header, size field and checksum room an endpoint keeps free in a datagram.
    static constexpr uint32_t kHeaderAllowance = 29;
    static constexpr uint32_t kFixedHeaderSize = 10;

    Packet();
    ~Packet() override;
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    uint8_t GetSourceVPort() const { return m_source; }
    void SetSourceVPort(uint8_t vport) { m_source = vport; }
    uint8_t GetDestinationVPort() const { return m_destination; }
    void SetDestinationVPort(uint8_t vport) { m_destination = vport; }
    uint8_t GetSourceStreamType() const { return VPort::GetStreamType(m_source); }
    uint8_t GetSourcePort() const { return VPort::GetPort(m_source); }
    uint8_t GetDestinationStreamType() const { return VPort::GetStreamType(m_destination); }
    uint8_t GetDestinationPort() const { return VPort::GetPort(m_destination); }
    uint8_t GetTypeAndFlags() const { return m_typeFlags; }
    uint8_t GetType() const { return m_typeFlags & kTypeMask; }
    uint8_t GetFlags() const { return m_typeFlags & kFlagMask; }
    bool HasFlag(uint8_t flag) const { return (m_typeFlags & flag) != 0; }
    void SetType(uint8_t type) { m_typeFlags = static_cast<uint8_t>((m_typeFlags & kFlagMask) | (type & kTypeMask)); }
    void SetFlags(uint8_t flags) { m_typeFlags = static_cast<uint8_t>((m_typeFlags & kTypeMask) | (flags & kFlagMask)); }
    void AddFlags(uint8_t flags) { m_typeFlags = static_cast<uint8_t>(m_typeFlags | (flags & kFlagMask)); }
    uint8_t GetSessionID() const { return m_sessionId; }
    void SetSessionID(uint8_t id) { m_sessionId = id; }
    const uint8_t* GetSignature() const { return m_signature; }
    void SetSignature(const uint8_t signature[4]);
    uint16_t GetSequenceID() const { return m_sequenceId; }
    void SetSequenceID(uint16_t id) { m_sequenceId = id; }
    // Carried for SYN and CONNECT; the stream supplies it, this only copies it.
    uint32_t GetConnectionSignature() const { return m_connectionSignature; }
    void SetConnectionSignature(uint32_t signature) { m_connectionSignature = signature; }
    uint8_t GetPartNumber() const { return m_partNumber; }
    void SetPartNumber(uint8_t part) { m_partNumber = part; }
    Buffer* GetPayload() const { return m_payload; }
    // Takes its own reference; the previous payload is released.
    void SetPayload(Buffer* payload);
    const InetAddress& GetPeerAddress() const { return m_peer; }
    InetAddress& GetPeerAddress() { return m_peer; }
    void SetPeerAddress(const InetAddress& peer) { m_peer = peer; }
    uint16_t GetLocalUdpPort() const { return m_localUdpPort; }
    void SetLocalUdpPort(uint16_t port) { m_localUdpPort = port; }
    const Time& GetSendTime() const { return m_sendTime; }
    void SetSendTime(const Time& time) { m_sendTime = time; }
    const Time& GetQueuedTime() const { return m_queuedTime; }
    void SetQueuedTime(const Time& time) { m_queuedTime = time; }

    // Payload size plus the header allowance; the payload alone for RAW.
    uint32_t GetSize() const;
    // The one trace line of the packet (direction mark "->" out, "<-" in).
    void Dump(uint32_t mask) const;
    // The dump line without the trace conditions.
    void FormatDumpLine(char* line, uint32_t size) const;

    Packet* m_next = nullptr;
    Packet* m_previous = nullptr;

    // Packets alive in the process.
    static WaterMark& GetQuantityWaterMark();

protected:
    virtual bool IsOutgoing() const = 0;

    uint8_t m_source = 0;
    uint8_t m_destination = 0;
    uint8_t m_typeFlags = 0;
    uint8_t m_sessionId = 0;
    uint8_t m_signature[4] = {};
    uint16_t m_sequenceId = 0;
    uint32_t m_connectionSignature = 0;
    uint8_t m_partNumber = 0;
    Buffer* m_payload = nullptr;
    InetAddress m_peer;
    Time m_sendTime;
    Time m_queuedTime;
    uint16_t m_localUdpPort = 0;
};

// The resend timer of a packet that needs an acknowledgement.
class RetransmissionRecord : public RootObject {
public:
    void SetTimeout(uint32_t milliseconds) { m_timeout = milliseconds; }
    uint32_t GetTimeout() const { return m_timeout; }
    // The next resend time becomes now plus the timeout.
    void StartResendTimer();
    bool IsResendTimePassed() const;
    void SetGiveUpTime(uint32_t millisecondsFromNow);
    bool IsGiveUpTimePassed() const;
    const Time& GetResendTime() const { return m_resendTime; }
    const Time& GetGiveUpTime() const { return m_giveUpTime; }

private:
    uint32_t m_timeout = 0;
    Time m_resendTime;
    Time m_giveUpTime;
};

class PacketOut : public Packet {
public:
    // The type byte becomes (type & 7) | (flags & 0xF8); flag 0x20 brings a retransmission record.
    PacketOut(EndPoint* owner, uint8_t type, uint8_t flags, Buffer* payload);
    ~PacketOut() override;

    // Writes the packet at the stream's end. False (the stream as it was) when a write
    // fails or the transformed payload does not fit the 16-bit size field.
    bool Serialize(ByteStream& out);
    bool IsReadyToSend(const Time& now) const;
    // Asked of a queued candidate with the packet just placed in a datagram. A RAW packet
    // never shares (the reader could not find its end).
    bool MayShareDatagramWith(const PacketOut& other) const;

    RetransmissionRecord* GetRetransmissionRecord() const { return m_retransmission; }
    EndPoint* GetOwner() const { return m_owner; }
    bool GetSendAtOnce() const { return m_sendAtOnce; }
    void SetSendAtOnce(bool on) { m_sendAtOnce = on; }
    const Time& GetFurtherTime() const { return m_furtherTime; }
    void SetFurtherTime(const Time& time) { m_furtherTime = time; }

protected:
    bool IsOutgoing() const override { return true; }

private:
    RetransmissionRecord* m_retransmission = nullptr;
    EndPoint* m_owner = nullptr;
    Time m_furtherTime;
    bool m_sendAtOnce = false;
};

} // namespace Ostrel
