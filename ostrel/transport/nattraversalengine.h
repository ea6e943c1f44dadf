#pragma once
// Opens paths through address translation to peer stations: one probe per peer, sent
// PROBE messages until a PROBE_REPLY measures the ping time and shows the port the peer's
// messages really arrive from, the relay asked to introduce the stations, and the echo
// service asked for this station's public address. Messages travel on the NAT traversal
// stream (type 5) or, for udp URLs, as raw datagrams through the adapter.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/rootobject.h"
#include "ostrel/core/stationurl.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class CallContext;
class JobGetPublicURL;
class NATEchoInterface;
class NATRelayInterface;
class NATTransportAdapter;
class NATTraversalStream;
class RootTransport;
class Scheduler;

class URLProbe : public RootObject {
public:
    URLProbe(const StationURL& target, uint8_t newFlag, uint64_t now);
    void Trace(uint32_t flags);

    StationURL target;
    uint64_t expiryTime;
    int32_t pingTime = -1;
    uint64_t lastUpdateTime = 0;
    uint8_t newFlag;
    uint32_t probesSent = 0;
};

class URLProbeList {
public:
    MutexPrimitive& GetLock() { return m_lock; }
    std::list<URLProbe>& GetProbes() { return m_probes; }
    // Same address text and the same QNCID; the port does not take part.
    URLProbe* Find(StationURL& url);

private:
    MutexPrimitive m_lock;
    std::list<URLProbe> m_probes;
};

class NATTraversalEngine : public RootObject {
public:
    enum MessageKind : uint8_t { PROBE = 0, PROBE_REPLY = 1, ECHO = 2 };
    static constexpr uint32_t kProbeMessageSize = 13;
    static constexpr uint64_t kProbeLifetime = 60000;
    static constexpr uint64_t kUpdatePeriod = 500;
    static constexpr uint32_t kMaxProbesWithoutReply = 10;
    static constexpr uint64_t kReprobeAfter = 60000;
    // A PROBE_REPLY time older than this is not believed.
    static constexpr uint64_t kMaxReplyAge = 60000;
    static constexpr uint32_t kMaxEchoText = 1023;
    static constexpr int32_t kPublicStationBit = 2;

    // Messages on the stream go through the transport; jobs go to the scheduler (none: the core's).
    explicit NATTraversalEngine(RootTransport* transport, Scheduler* scheduler = nullptr);
    ~NATTraversalEngine() override;

    virtual bool PrepareNATTraversal(std::list<StationURL>& urls);
    virtual bool PrepareNATTraversal(StationURL& url);
    virtual bool Reserved1() { return true; }
    virtual bool Reserved2() { return true; }

    bool RegisterAdapter(int32_t urlType, NATTransportAdapter* adapter);
    bool UnregisterAdapter(int32_t urlType);
    bool RegisterRelay(NATRelayInterface* relay);
    bool UnregisterRelay();
    bool RegisterEcho(NATEchoInterface* echo);
    bool UnregisterEcho();

    uint32_t GetOwnConnectionID() const { return m_ownConnectionId; }
    void SetOwnConnectionID(uint32_t id) { m_ownConnectionId = id; }

    bool GetProbedURL(StationURL& url, StationURL* out);
    uint32_t GetPingTime(StationURL& url);
    bool GetPublicURL(int32_t urlType, StationURL* out);
    bool FetchPublicURL(CallContext* context, int32_t urlType);
    void TraceProbes(uint32_t flags);

    // From the NAT traversal stream (and a raw-datagram path of the adapter).
    void OnMessage(StationURL& sender, const uint8_t* bytes, uint32_t length);
    void Update();
    // Used by the public-URL job.
    void SendEcho();
    void ClearPendingJob(JobGetPublicURL* job);

    NATTraversalStream* GetStream() const { return m_stream; }
    URLProbeList& GetProbeList() { return m_probes; }
    JobGetPublicURL* GetPendingJob() const { return m_pendingJob; }
    NATTransportAdapter* GetAdapter() const { return m_adapter; }

private:
    bool AddProbe(StationURL& url, uint8_t newFlag);
    void SendProbe(uint8_t kind, StationURL& url, uint64_t time);
    void OnProbe(uint8_t kind, StationURL& sender, uint32_t id, uint64_t time);
    void UpdateProbe(StationURL& from, bool withTime, uint64_t time);
    void TraceLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    MutexPrimitive* DispatchLock() const;

    uint32_t m_ownConnectionId = 0;
    NATTraversalStream* m_stream = nullptr;
    URLProbeList m_probes;
    uint64_t m_nextUpdate = 0;
    NATTransportAdapter* m_adapter = nullptr;
    NATRelayInterface* m_relay = nullptr;
    NATEchoInterface* m_echo = nullptr;
    JobGetPublicURL* m_pendingJob = nullptr;
    RootTransport* m_transport;
    Scheduler* m_scheduler;
    // Where the last echo request went: only that station may answer it.
    InetAddress m_echoTarget;
    bool m_echoTargetSet = false;
};

} // namespace Ostrel
