#pragma once
// The base of the middleware's transports: traffic counters, the two emulation settings,
// the VPort table, the datagram size limit, the default local port, the invalid-datagram
// handling and the process-wide list of ignored senders.

#include "ostrel/core/result.h"
#include "ostrel/core/rootobject.h"
#include "ostrel/transport/emulationdevice.h"
#include "ostrel/transport/transportcounters.h"
#include "ostrel/transport/vporttable.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Ostrel {

class Buffer;
class InetAddress;
class MutexPrimitive;
class PacketOut;
class RoutingComponent;
class StationURL;
class SystemSetting;

// Offered the destination of every packet sent and the sender of every packet delivered;
// it may rewrite the address, and true takes the packet.
class PacketInterceptor {
public:
    virtual ~PacketInterceptor() = default;
    virtual bool OnSend(StationURL& destination) = 0;
    virtual bool OnReceive(StationURL& sender) = 0;
};

// Offered a rejected datagram before it is logged; true claims it.
class InvalidPacketHandler {
public:
    virtual ~InvalidPacketHandler() = default;
    virtual bool HandleInvalidPacket(Buffer* payload, StationURL& peer) = 0;
};

// Holds a transport's dispatch lock for a scope (nothing without one).
class TransportLockScope {
public:
    explicit TransportLockScope(MutexPrimitive* lock);
    ~TransportLockScope();
    TransportLockScope(const TransportLockScope&) = delete;
    TransportLockScope& operator=(const TransportLockScope&) = delete;

private:
    MutexPrimitive* m_lock;
};

class RootTransport : public RootObject, public VPortTable::Owner {
public:
    static constexpr uint32_t kDefaultMTU = 1000;
    // IP and UDP header bits counted with every datagram.
    static constexpr uint32_t kHeaderBits = 224;
    static constexpr uint32_t kSendRawUnsupported = 0x80010002;

    RootTransport();
    ~RootTransport() override;
    RootTransport(const RootTransport&) = delete;
    RootTransport& operator=(const RootTransport&) = delete;

    virtual Result Start() { return Result(Result::kSuccess); }
    virtual bool Listen(uint16_t port, uint16_t* outPort, bool bPreferred, uint32_t trafficType) = 0;
    virtual bool StopListeningAll() = 0;
    virtual bool StopListening(uint16_t port) = 0;
    virtual int32_t GetListeningPortCount() = 0;
    virtual Result SendRaw(StationURL& url, Buffer* buffer);
    virtual bool Send(uint16_t sourcePort, uint32_t streamType, uint8_t sourceVPort, uint8_t destinationVPort,
                      PacketOut* packet, bool bDefer) = 0;
    virtual bool ReceivePacket(uint16_t port, Buffer* buffer, const InetAddress& from) = 0;
    virtual RoutingComponent* GetRouting() { return nullptr; }
    virtual uint32_t GetReserved() { return 0; }
    virtual uint32_t GetPacketCount() = 0;
    virtual uint32_t GetPacketMemory() = 0;
    virtual void RequestStop() = 0;
    virtual uint64_t SetThreadAffinity(uint64_t mask) = 0;

    // A datagram no stream took: offered to the handlers, else logged. True when rejected and logged.
    bool HandleInvalidPacket(Buffer* payload, const InetAddress& peer) override;
    bool HasPacketInterceptor() override;
    bool InterceptPacket(StationURL& url) override;
    bool InterceptSend(StationURL& url);

    TransportCounters& GetCounters() { return m_counters; }
    void AddCounter(uint32_t index, int32_t amount) { m_counters.Add(index, amount); }
    OutputEmulationDevice& GetOutputEmulationDevice() { return m_outputEmulation; }
    InputEmulationDevice& GetInputEmulationDevice() { return m_inputEmulation; }
    VPortTable& GetVPortTable() { return m_vports; }
    uint32_t GetMTU() const { return m_mtu; }
    void SetMTU(uint32_t mtu) { m_mtu = mtu; }
    bool GetSendImmediately() const { return m_sendImmediately; }
    void SetSendImmediately(bool on) { m_sendImmediately = on; }
    uint16_t GetDefaultLocalPort() const { return m_defaultLocalPort; }
    void SetDefaultLocalPort(uint16_t port) { m_defaultLocalPort = port; }
    // Both under the dispatch lock.
    void SetPacketInterceptor(PacketInterceptor* interceptor);
    void ClearPacketInterceptor() { SetPacketInterceptor(nullptr); }
    void AddInvalidPacketHandler(InvalidPacketHandler* handler);
    void RemoveInvalidPacketHandler(InvalidPacketHandler* handler);

    // The scheduler's dispatch lock this transport takes (the current core's until set).
    MutexPrimitive* GetDispatchLock() const;
    void SetDispatchLock(MutexPrimitive* lock) { m_dispatchLock = lock; }

    // "DumpInvalidUDPPackets": the rejected datagram's bytes join its log line.
    SystemSetting& DumpInvalidUDPPackets() { return *m_dumpInvalidPackets; }
    // The process-wide ignore list (IPv4 addresses, host order), under the dispatch lock.
    static void IgnoreAddresses(const std::list<InetAddress>& addresses);
    static bool IsIgnored(const InetAddress& address);
    static void ClearIgnoredAddresses();

private:
    MutexPrimitive* m_dispatchLock = nullptr;
    uint32_t m_mtu = kDefaultMTU;
    bool m_sendImmediately = true;
    TransportCounters m_counters;
    OutputEmulationDevice m_outputEmulation;
    InputEmulationDevice m_inputEmulation;
    VPortTable m_vports;
    PacketInterceptor* m_interceptor = nullptr;
    uint16_t m_defaultLocalPort = 0;
    std::vector<InvalidPacketHandler*> m_invalidHandlers;
    SystemSetting* m_dumpInvalidPackets;
};

} // namespace Ostrel
