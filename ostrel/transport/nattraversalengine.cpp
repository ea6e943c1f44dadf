#include "ostrel/transport/nattraversalengine.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/callcontext.h"
#include "ostrel/core/core.h"
#include "ostrel/core/log.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/time.h"
#include "ostrel/transport/jobgetpublicurl.h"
#include "ostrel/transport/natservices.h"
#include "ostrel/transport/nattraversalstream.h"
#include "ostrel/transport/network.h"
#include "ostrel/transport/roottransport.h"

#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Ostrel {

namespace {

constexpr uint32_t kTraceNAT = 0x40000;

uint64_t NATNow() { return Time::Now().GetValue(); }

const char* NATUrlText(StationURL& url) {
    const char* text = url.GetURL().CStr();
    return text != nullptr ? text : "";
}

const char* ProbeKindName(uint8_t kind) { return kind == NATTraversalEngine::PROBE ? "PROBE" : "PROBE_REPLY"; }

} // namespace

URLProbe::URLProbe(const StationURL& target_, uint8_t newFlag_, uint64_t now)
    : target(target_), expiryTime(now + NATTraversalEngine::kProbeLifetime), newFlag(newFlag_) {}

void URLProbe::Trace(uint32_t flags) {
    TraceLog* trace = TraceLog::GetInstance();
    if (trace->HasAnyFlag(flags))
        trace->Print("NAT: %s, PingTime = %d", NATUrlText(target), pingTime);
}

URLProbe* URLProbeList::Find(StationURL& url) {
    const String address = url.GetAddress();
    const int32_t qncid = url.GetQNCID();
    for (URLProbe& probe : m_probes)
        if (probe.target.GetQNCID() == qncid && probe.target.GetAddress() == address)
            return &probe;
    return nullptr;
}

NATTraversalEngine::NATTraversalEngine(RootTransport* transport, Scheduler* scheduler)
    : m_transport(transport), m_scheduler(scheduler) {}

NATTraversalEngine::~NATTraversalEngine() {
    {
        TransportLockScope hold(DispatchLock());
        if (m_pendingJob != nullptr)
            m_pendingJob->DetachEngine();
        m_pendingJob = nullptr;
    }
    {
        ScopedCS hold(m_probes.GetLock());
        m_probes.GetProbes().clear();
    }
    delete m_stream;
    m_stream = nullptr;
    if (m_relay != nullptr)
        m_relay->SetEngine(nullptr);
}

MutexPrimitive* NATTraversalEngine::DispatchLock() const {
    return m_transport != nullptr ? m_transport->GetDispatchLock() : Ostrel::GetDispatchLock();
}

void NATTraversalEngine::TraceLine(const char* format, ...) {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(kTraceNAT))
        return;
    char line[1536];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    trace->Print("%s", line);
}

bool NATTraversalEngine::RegisterAdapter(int32_t urlType, NATTransportAdapter* adapter) {
    TransportLockScope hold(DispatchLock());
    TraceLine("Registering Adapter %p on Engine %p", static_cast<void*>(adapter), static_cast<void*>(this));
    if (urlType != StationURL::kUdp || m_adapter != nullptr || adapter == nullptr)
        return false;
    m_adapter = adapter;
    return true;
}

bool NATTraversalEngine::UnregisterAdapter(int32_t urlType) {
    TransportLockScope hold(DispatchLock());
    if (urlType != StationURL::kUdp || m_adapter == nullptr)
        return false;
    m_adapter = nullptr;
    return true;
}

bool NATTraversalEngine::RegisterRelay(NATRelayInterface* relay) {
    TransportLockScope hold(DispatchLock());
    TraceLine("Registering Relay %p on Engine %p", static_cast<void*>(relay), static_cast<void*>(this));
    if (m_relay != nullptr || relay == nullptr)
        return false;
    m_relay = relay;
    relay->SetEngine(this);
    if (m_stream == nullptr && m_transport != nullptr)
        m_stream = new ("NATTraversalEngine", __LINE__) NATTraversalStream(this, m_transport);
    return true;
}

bool NATTraversalEngine::UnregisterRelay() {
    TransportLockScope hold(DispatchLock());
    if (m_relay == nullptr)
        return false;
    delete m_stream;
    m_stream = nullptr;
    m_relay->SetEngine(nullptr);
    m_relay = nullptr;
    return true;
}

bool NATTraversalEngine::RegisterEcho(NATEchoInterface* echo) {
    TransportLockScope hold(DispatchLock());
    TraceLine("Registering Echo %p on Engine %p", static_cast<void*>(echo), static_cast<void*>(this));
    if (m_echo != nullptr || echo == nullptr)
        return false;
    m_echo = echo;
    return true;
}

bool NATTraversalEngine::UnregisterEcho() {
    TransportLockScope hold(DispatchLock());
    if (m_echo == nullptr)
        return false;
    m_echo = nullptr;
    return true;
}

bool NATTraversalEngine::PrepareNATTraversal(StationURL& url) {
    {
        TransportLockScope hold(DispatchLock());
        if (m_relay == nullptr) {
            TraceLine("PrepareNATTraversal: no NATRelayInterface registered");
            return false;
        }
    }
    if (url.GetQNCID() == 0) {
        TraceLine("NAT: Ignoring target %s, no QNCID found", NATUrlText(url));
        return false;
    }
    TraceLine("NAT: PrepareNATTraversal for target = %s", NATUrlText(url));
    AddProbe(url, 1);
    return true;
}

bool NATTraversalEngine::PrepareNATTraversal(std::list<StationURL>& urls) {
    {
        TransportLockScope hold(DispatchLock());
        if (m_relay == nullptr) {
            TraceLine("PrepareNATTraversal: no NATRelayInterface registered");
            return false;
        }
    }
    for (StationURL& url : urls)
        PrepareNATTraversal(url);
    return true;
}

bool NATTraversalEngine::AddProbe(StationURL& url, uint8_t newFlag) {
    TransportLockScope hold(DispatchLock());
    if (m_relay == nullptr)
        return false;
    ScopedCS probes(m_probes.GetLock());
    const uint64_t now = NATNow();
    if (URLProbe* probe = m_probes.Find(url)) {
        probe->expiryTime = now + kProbeLifetime;
        return false;
    }
    m_probes.GetProbes().emplace_back(url, newFlag, now);
    return true;
}

void NATTraversalEngine::Update() {
    const uint64_t now = NATNow();
    if (!(now > m_nextUpdate))
        return;
    m_nextUpdate = now + kUpdatePeriod;
    std::list<StationURL> prudpURLs;
    std::list<StationURL> udpURLs;
    {
        ScopedCS probes(m_probes.GetLock());
        auto& list = m_probes.GetProbes();
        for (auto it = list.begin(); it != list.end();) {
            URLProbe& probe = *it;
            if (probe.newFlag != 0 && probe.target.GetQNCID() != 0) {
                const int32_t type = probe.target.GetURLType();
                if (type == StationURL::kPrudp)
                    prudpURLs.push_back(probe.target);
                else if (type == StationURL::kUdp)
                    udpURLs.push_back(probe.target);
                probe.newFlag = 0;
                ++it;
                continue;
            }
            if (probe.expiryTime < now) {
                it = list.erase(it);
                continue;
            }
            const bool unmeasured = probe.pingTime == -1 && probe.probesSent < kMaxProbesWithoutReply;
            const bool stale = probe.pingTime != -1 && now - probe.lastUpdateTime > kReprobeAfter;
            if ((unmeasured || stale) && m_ownConnectionId != 0) {
                SendProbe(PROBE, probe.target, now);
                ++probe.probesSent;
            }
            ++it;
        }
    }
    TransportLockScope hold(DispatchLock());
    if (m_relay == nullptr)
        return;
    if (!prudpURLs.empty())
        m_relay->Introduce(prudpURLs);
    if (!udpURLs.empty() && m_adapter != nullptr)
        m_relay->Introduce(udpURLs, m_adapter->GetPublicURL());
}

void NATTraversalEngine::SendProbe(uint8_t kind, StationURL& url, uint64_t time) {
    TraceLine("NAT: Sending %s to %s", ProbeKindName(kind), NATUrlText(url));
    uint8_t message[kProbeMessageSize];
    message[0] = kind;
    for (int i = 0; i < 4; ++i)
        message[1 + i] = static_cast<uint8_t>(m_ownConnectionId >> (8 * i));
    for (int i = 0; i < 8; ++i)
        message[5 + i] = static_cast<uint8_t>(time >> (8 * i));
    if (url.GetURLType() == StationURL::kUdp) {
        if (m_adapter == nullptr)
            return;
        const uint8_t* header = nullptr;
        uint32_t headerLength = 0;
        if (!m_adapter->GetHeader(&header, &headerLength) || header == nullptr)
            headerLength = 0;
        Buffer bytes(headerLength + kProbeMessageSize);
        if (headerLength != 0)
            bytes.Write(header, headerLength);
        bytes.Write(message, kProbeMessageSize);
        m_adapter->SendRaw(url, bytes.GetData(), bytes.GetContentSize());
        return;
    }
    if (m_stream == nullptr)
        return;
    auto* payload = new ("NATTraversalEngine", __LINE__) Buffer(kProbeMessageSize);
    if (payload == nullptr)
        return;
    payload->Write(message, kProbeMessageSize);
    m_stream->Send(url, payload);
    payload->ReleaseRef();
}

void NATTraversalEngine::OnMessage(StationURL& sender, const uint8_t* bytes, uint32_t length) {
    TransportLockScope hold(DispatchLock());
    if (bytes == nullptr || length <= 1)
        return;
    const uint8_t kind = bytes[0];
    if (kind == ECHO) {
        // The text may lack its terminator: it ends at the first zero, the message's end or the cap.
        char text[kMaxEchoText + 1];
        uint32_t count = 0;
        while (count < kMaxEchoText && 1 + count < length && bytes[1 + count] != 0) {
            text[count] = static_cast<char>(bytes[1 + count]);
            ++count;
        }
        text[count] = '\0';
        StationURL reported(text);
        TraceLine("NAT: Received ECHO from %s, reporting %s", NATUrlText(sender), NATUrlText(reported));
        if (m_pendingJob == nullptr)
            return;
        const InetAddress& from = sender.GetInetAddress();
        if (!m_echoTargetSet || !(from.GetAddressRaw() == m_echoTarget.GetAddressRaw() &&
                                  from.GetPort() == m_echoTarget.GetPort())) {
            // Only the station the request went to may set the public address.
            TraceLine("NAT: Ignoring ECHO from %s, not the echo station", NATUrlText(sender));
            return;
        }
        reported.SetQNCID(static_cast<int32_t>(m_ownConnectionId));
        if (m_adapter != nullptr)
            m_adapter->GetPublicURL() = reported;
        m_pendingJob->EchoReceived();
        return;
    }
    if (kind > ECHO) {
        if (TraceLog::GetInstance()->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            TraceLog::GetInstance()->Print("NAT: Received an invalid message of size %u from %s", length,
                                           NATUrlText(sender));
        return;
    }
    if (length < kProbeMessageSize)
        return;
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i)
        id |= static_cast<uint32_t>(bytes[1 + i]) << (8 * i);
    uint64_t time = 0;
    for (int i = 0; i < 8; ++i)
        time |= static_cast<uint64_t>(bytes[5 + i]) << (8 * i);
    OnProbe(kind, sender, id, time);
}

void NATTraversalEngine::OnProbe(uint8_t kind, StationURL& sender, uint32_t id, uint64_t time) {
    if (id == 0)
        return;
    ScopedCS probes(m_probes.GetLock());
    StationURL from(sender);
    from.SetQNCID(static_cast<int32_t>(id));
    TraceLine("NAT: Received %s from %s", ProbeKindName(kind), NATUrlText(from));
    if (kind == PROBE) {
        UpdateProbe(from, false, 0);
        if (m_ownConnectionId != 0)
            SendProbe(PROBE_REPLY, from, time);
        return;
    }
    const uint64_t now = NATNow();
    // A forged or stale time would give a negative or huge ping.
    if (time > now || now - time > kMaxReplyAge) {
        TraceLine("NAT: Ignoring PROBE_REPLY from %s, time %" PRIu64 " out of range", NATUrlText(from), time);
        return;
    }
    UpdateProbe(from, true, time);
}

void NATTraversalEngine::UpdateProbe(StationURL& from, bool withTime, uint64_t time) {
    URLProbe* probe = m_probes.Find(from);
    if (probe == nullptr)
        return;
    TraceLine("NAT: Probe Update");
    const uint64_t now = NATNow();
    {
        TraceLog::IndentScope indent(2);
        probe->Trace(kTraceNAT);
        probe->target.SetPort(from.GetPort());
        if (withTime) {
            const uint64_t elapsed = now - time;
            probe->pingTime = elapsed > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(elapsed);
        }
        probe->Trace(kTraceNAT);
    }
    probe->lastUpdateTime = now;
}

bool NATTraversalEngine::GetProbedURL(StationURL& url, StationURL* out) {
    ScopedCS probes(m_probes.GetLock());
    URLProbe* probe = m_probes.Find(url);
    if (probe == nullptr || probe->target.GetURL() == url.GetURL())
        return false;
    if (out != nullptr)
        *out = probe->target;
    return true;
}

uint32_t NATTraversalEngine::GetPingTime(StationURL& url) {
    ScopedCS probes(m_probes.GetLock());
    URLProbe* probe = m_probes.Find(url);
    return probe != nullptr ? static_cast<uint32_t>(probe->pingTime) : 0xFFFFFFFFu;
}

bool NATTraversalEngine::GetPublicURL(int32_t urlType, StationURL* out) {
    if (out == nullptr)
        return false;
    if (urlType == StationURL::kPrudp) {
        Network* network = Network::GetNetwork();
        if (network != nullptr) {
            std::list<StationURL> urls;
            network->GetLocalURLs(urls);
            for (StationURL& url : urls)
                if (url.GetStationType() & kPublicStationBit) {
                    *out = url;
                    return true;
                }
        }
        TraceLine("GetPublicURL error: no public PRUDP URL found");
        return false;
    }
    if (urlType == StationURL::kUdp) {
        TransportLockScope hold(DispatchLock());
        if (m_adapter == nullptr) {
            TraceLine("GetPublicURL error: NATTransportAdapter not registered");
            return false;
        }
        *out = m_adapter->GetPublicURL();
        return true;
    }
    return false;
}

bool NATTraversalEngine::FetchPublicURL(CallContext* context, int32_t urlType) {
    TransportLockScope hold(DispatchLock());
    if (m_pendingJob != nullptr) {
        TraceLine("FetchPublicURL error: call already in progress");
        return false;
    }
    if (urlType != StationURL::kUdp) {
        TraceLine("FetchPublicURL error: URL type must be StationURL::udp");
        return false;
    }
    if (m_adapter == nullptr) {
        TraceLine("FetchPublicURL error: NATTransportAdapter not registered");
        return false;
    }
    Scheduler* scheduler = m_scheduler;
    if (scheduler == nullptr && Core::GetCore() != nullptr)
        scheduler = Core::GetCore()->GetScheduler();
    if (context == nullptr || scheduler == nullptr || !context->Begin())
        return false;
    auto* job = new ("NATTraversalEngine", __LINE__) JobGetPublicURL(context->GetId(), this);
    if (job == nullptr)
        return false;
    m_pendingJob = job;
    scheduler->Queue(job);
    return true;
}

void NATTraversalEngine::ClearPendingJob(JobGetPublicURL* job) {
    TransportLockScope hold(DispatchLock());
    if (m_pendingJob == job) {
        m_pendingJob = nullptr;
        m_echoTargetSet = false;
    }
}

void NATTraversalEngine::SendEcho() {
    TransportLockScope hold(DispatchLock());
    if (m_echo == nullptr || m_adapter == nullptr)
        return;
    const uint8_t* header = nullptr;
    uint32_t headerLength = 0;
    if (!m_adapter->GetHeader(&header, &headerLength) || header == nullptr)
        headerLength = 0;
    auto* request = new ("NATTraversalEngine", __LINE__) Buffer(headerLength + 1);
    auto* datagram = new ("NATTraversalEngine", __LINE__) Buffer(0u);
    if (request != nullptr && datagram != nullptr) {
        if (headerLength != 0)
            request->Write(header, headerLength);
        const uint8_t kind = ECHO;
        request->Write(&kind, 1);
        StationURL target;
        m_echo->BuildRequest(*request, *datagram, target);
        TraceLine("NAT: Sending ECHO to %s (%u)", NATUrlText(target), datagram->GetContentSize());
        m_echoTarget = target.GetInetAddress();
        m_echoTargetSet = true;
        if (target.GetURLType() == StationURL::kUdp)
            m_adapter->SendRaw(target, datagram->GetData(), datagram->GetContentSize());
    }
    if (request)
        request->ReleaseRef();
    if (datagram)
        datagram->ReleaseRef();
}

void NATTraversalEngine::TraceProbes(uint32_t flags) {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(flags))
        return;
    trace->Print("%s", "NATTraversalEngine Probe List");
    TraceLog::IndentScope indent(2);
    ScopedCS probes(m_probes.GetLock());
    for (URLProbe& probe : m_probes.GetProbes())
        probe.Trace(flags);
}

} // namespace Ostrel
