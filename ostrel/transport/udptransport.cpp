#include "ostrel/transport/udptransport.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/core.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/platform.h"
#include "ostrel/core/profilingstopwatch.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/time.h"
#include "ostrel/core/watermark.h"
#include "ostrel/transport/interfacetable.h"
#include "ostrel/transport/network.h"
#include "ostrel/transport/packet.h"
#include "ostrel/transport/queuingsocket.h"
#include "ostrel/transport/transportadapter.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Ostrel {

namespace {

constexpr uint32_t kJobReportPeriod = 1000;
constexpr uint32_t kInitialPortCapacity = 2;

std::atomic<UDPTransport::StartupFunction> g_socketStartup{nullptr};

Scheduler* TransportSchedulerFor(const UDPTransport::Options& options) {
    if (options.scheduler != nullptr)
        return options.scheduler;
    Core* core = Core::GetCore();
    return core != nullptr ? core->GetScheduler() : nullptr;
}

} // namespace

void UDPTransport::SetSocketStartupForTest(StartupFunction startup) { g_socketStartup.store(startup); }

UDPTransport::UDPTransport() : UDPTransport(Options()) {}

UDPTransport::UDPTransport(const Options& options)
    : m_scheduler((Core::AcquireCore(), TransportSchedulerFor(options))),
      m_queueLock(m_scheduler != nullptr ? &m_scheduler->GetDispatchLock() : Ostrel::GetDispatchLock()),
      m_incoming("UDP Incoming Queue Size", m_queueLock), m_outgoing("UDP Outgoing Queue Size", m_queueLock),
      m_jobUnit("Transport Job", kJobReportPeriod, ""), m_instance(InstanceTable::CurrentInstanceIndex()),
      m_threaded(options.threaded < 0 ? Core::GetThreadedScheduling() : options.threaded != 0) {
    SetDispatchLock(m_queueLock);
    m_ports.reserve(kInitialPortCapacity);
    m_routing.AttachTransport(this);
}

UDPTransport::~UDPTransport() {
    RequestStop();
    if (m_thread != nullptr) {
        m_thread->WaitForTermination(Time::kInfinite);
        delete m_thread;
        m_thread = nullptr;
    }
    if (m_job != nullptr) {
        if (m_scheduler != nullptr)
            m_scheduler->RemoveAlwaysRun(m_job);
        m_job->ReleaseRef();
        m_job = nullptr;
    }
    ClearPacketInterceptor();
    StopListeningAll();
    m_outgoing.ClearLocked();
    m_incoming.ClearLocked();
    m_routing.AttachTransport(nullptr);
    Core::ReleaseCore();
}

void UDPTransport::Trace(uint32_t flags, const char* format, ...) {
    TraceLog* trace = TraceLog::GetInstance();
    if (!trace->HasAnyFlag(flags))
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    trace->Print("%s", line);
}

Result UDPTransport::Start() {
    StartupFunction startup = g_socketStartup.load();
    if (!(startup != nullptr ? startup() : StartupSockets()))
        return Result(kSocketStartupFailed);
    if (m_threaded) {
        if (m_thread == nullptr) {
            m_thread = new ("UDPTransport", __LINE__)
                ObjectThread<UDPTransport, void*>("Transport Thread", this, &UDPTransport::ThreadLoop, nullptr);
            if (m_thread != nullptr && !m_thread->Launch()) {
                delete m_thread;
                m_thread = nullptr;
            }
        }
    } else if (m_scheduler != nullptr && m_job == nullptr) {
        m_job = new ("UDPTransport", __LINE__) TransportJob(this);
        if (m_job != nullptr) {
            m_job->AcquireRef();
            m_scheduler->AddAlwaysRun(m_job);
        }
    }
    return Result(Result::kSuccess);
}

QueuingSocket* UDPTransport::FindSocket(uint16_t port) {
    auto found = std::lower_bound(m_ports.begin(), m_ports.end(), port,
                                  [](const PortEntry& entry, uint16_t value) { return entry.first < value; });
    return found != m_ports.end() && found->first == port ? found->second : nullptr;
}

bool UDPTransport::BindSocket(uint16_t port, uint32_t trafficType, uint16_t* boundPort) {
    auto* socket = new ("UDPTransport", __LINE__) QueuingSocket(&m_notifier, trafficType, this);
    if (socket == nullptr)
        return false;
    if (!socket->HasContexts()) {
        // Each socket needs two of the notifier's eight contexts.
        Trace(TraceLog::D_TRACE_TRANSPORT, "UDPTransport:BindSocket failed: no I/O completion context left");
        delete socket;
        return false;
    }
    socket->SetMTU(GetMTU());
    if (!socket->Open(true)) {
        Trace(TraceLog::D_TRACE_TRANSPORT, "UDPTransport:BindSocket failed on Socket::Open");
        delete socket;
        return false;
    }
    InetAddress address;
    address.SetPort(port);
    uint16_t bound = 0;
    if (!socket->Bind(address, &bound)) {
        Trace(TraceLog::D_TRACE_TRANSPORT, "UDPTransport:BindSocket failed to bind to port %u", port);
        socket->Close();
        delete socket;
        *boundPort = 0;
        return false;
    }
    Trace(TraceLog::D_TRACE_TRANSPORT, "UDPTransport:BindSocket: listening to port %u", bound);
    auto at = std::lower_bound(m_ports.begin(), m_ports.end(), bound,
                               [](const PortEntry& entry, uint16_t value) { return entry.first < value; });
    if (at != m_ports.end() && at->first == bound) {
        delete socket;
        *boundPort = bound;
        return true;
    }
    m_ports.insert(at, PortEntry(bound, socket));
    socket->PostReceive(GetMTU());
    *boundPort = bound;
    return true;
}

void UDPTransport::ReportLocalURLs(uint16_t port, bool add) {
    Network* network = Network::GetNetwork();
    if (network == nullptr)
        return;
    TransportAdapter* adapter = TransportAdapter::GetTransportAdapter();
    if (adapter == nullptr)
        adapter = TransportAdapter::GetBuiltInAdapter();
    std::list<StationURL> urls;
    adapter->GetLocalURLs(urls);
    for (StationURL& url : urls) {
        url.SetPort(port);
        const char* text = url.GetURL().CStr();
        if (add) {
            Trace(TraceLog::D_TRACE_TRANSPORT, "New local URL is %s", text ? text : "");
            network->AddLocalURL(url);
        } else {
            Trace(TraceLog::D_TRACE_TRANSPORT, "Removing local URL: %s", text ? text : "");
            network->RemoveLocalURL(url);
        }
    }
}

bool UDPTransport::Listen(uint16_t port, uint16_t* outPort, bool bPreferred, uint32_t trafficType) {
    TransportLockScope hold(m_queueLock);
    Trace(TraceLog::D_TRACE_TRANSPORT, "UDPTransport %p Attempting to listen to port %u", static_cast<void*>(this), port);
    if (port == 0 && !m_ports.empty() && m_ports.front().second->GetTrafficType() == trafficType)
        port = m_ports.front().first;
    uint16_t result = 0;
    bool bound = false;
    if (QueuingSocket* socket = port != 0 ? FindSocket(port) : nullptr) {
        socket->AddListener();
        result = socket->GetPort();
        Trace(TraceLog::D_TRACE_TRANSPORT, " Reusing port %u, Count = %d", port, socket->GetListenerCount());
    } else {
        if (!BindSocket(port, trafficType, &result)) {
            Log::Print(Log::kWarning, "UDPTransport failed to listen to port %u", port);
            return false;
        }
        bound = true;
    }
    if (bound && bPreferred) {
        Trace(TraceLog::D_TRACE_TRANSPORT, "UDPTransport will report the new local URL ");
        ReportLocalURLs(result, true);
        SetDefaultLocalPort(result);
    }
    if (outPort != nullptr)
        *outPort = result;
    Trace(TraceLog::D_TRACE_TRANSPORT, " Listening to port %u, preferred = %u, bPreferred=%d", result,
          GetDefaultLocalPort(), bPreferred ? 1 : 0);
    return true;
}

bool UDPTransport::StopListening(uint16_t port) {
    TransportLockScope hold(m_queueLock);
    Trace(TraceLog::D_TRACE_TRANSPORT, " Stopping to listen to port %u", port);
    auto found = std::lower_bound(m_ports.begin(), m_ports.end(), port,
                                  [](const PortEntry& entry, uint16_t value) { return entry.first < value; });
    if (found == m_ports.end() || found->first != port)
        return false;
    QueuingSocket* socket = found->second;
    if (socket->GetListenerCount() <= 1) {
        Trace(TraceLog::D_TRACE_TRANSPORT, " deleting %u", port);
        m_ports.erase(found);
        socket->Close();
        delete socket;
        ReportLocalURLs(port, false);
    } else {
        const int32_t count = socket->RemoveListener();
        Trace(TraceLog::D_TRACE_TRANSPORT, " removing a reference %u, Count = %d", port, count);
    }
    return true;
}

bool UDPTransport::StopListeningAll() {
    TransportLockScope hold(m_queueLock);
    while (!m_ports.empty())
        if (!StopListening(m_ports.front().first))
            return false;
    return true;
}

int32_t UDPTransport::GetListeningPortCount() {
    TransportLockScope hold(m_queueLock);
    return static_cast<int32_t>(m_ports.size());
}

Result UDPTransport::SendRaw(StationURL& url, Buffer* buffer) {
    if (url.GetURLType() != StationURL::kUdp || !url.IsValid())
        return Result(kInvalidURL);
    if (buffer == nullptr)
        return Result(kInvalidArgument);
    auto* packet = new ("UDPTransport", __LINE__) PacketOut(nullptr, Packet::RAW, 0, buffer);
    if (packet == nullptr)
        return Result(kInvalidArgument);
    packet->SetPeerAddress(url.GetInetAddress());
    {
        TransportLockScope hold(m_queueLock);
        packet->SetLocalUdpPort(GetDefaultLocalPort());
        packet->SetSendTime(Time::Now());
        m_outgoing.Enqueue(packet);
        packet->Dump(TraceLog::D_TRACE_TRANSPORT_PROTO);
        if (GetSendImmediately())
            FlushOutgoing();
    }
    packet->ReleaseRef();
    return Result(Result::kSuccess);
}

bool UDPTransport::Send(uint16_t sourcePort, uint32_t streamType, uint8_t sourceVPort, uint8_t destinationVPort,
                        PacketOut* packet, bool bDefer) {
    if (HasPacketInterceptor()) {
        StationURL url("prudp:/");
        url.SetAddress(packet->GetPeerAddress());
        const bool taken = InterceptSend(url);
        packet->SetPeerAddress(url.GetInetAddress());
        if (taken)
            return true;
    }
    TransportLockScope hold(m_queueLock);
    packet->SetSendTime(Time::Now());
    packet->SetSourceVPort(VPort::Make(streamType, sourceVPort));
    packet->SetDestinationVPort(VPort::Make(streamType, destinationVPort));
    packet->SetLocalUdpPort(sourcePort);
    m_outgoing.Enqueue(packet);
    packet->Dump(TraceLog::D_TRACE_TRANSPORT_PROTO);
    if (GetSendImmediately() && !bDefer)
        FlushOutgoing();
    return true;
}

bool UDPTransport::ReceivePacket(uint16_t port, Buffer* buffer, const InetAddress& from) {
    TransportLockScope hold(m_queueLock);
    QueuingSocket* socket = FindSocket(port);
    if (socket == nullptr || buffer == nullptr)
        return false;
    ReceiveFilter(socket, buffer, from);
    return true;
}

uint32_t UDPTransport::GetPacketCount() { return Packet::GetQuantityWaterMark().GetCurrent(); }

uint32_t UDPTransport::GetPacketMemory() { return GetPacketCount() * kBytesPerPacket; }

uint64_t UDPTransport::SetThreadAffinity(uint64_t mask) { return m_thread != nullptr ? m_thread->SetAffinity(mask) : 0; }

bool UDPTransport::EmulationOn() { return GetInputEmulationDevice().IsEnabled() || GetOutputEmulationDevice().IsEnabled(); }

void UDPTransport::ReceiveFilter(QueuingSocket* socket, Buffer* buffer, const InetAddress& from) {
    if (IsIgnored(from))
        return;
    if (socket->ParseDatagram(buffer, from, m_incoming) == 0)
        HandleInvalidPacket(buffer, from);
}

void UDPTransport::ProcessSockets() {
    TransportLockScope hold(m_queueLock);
    const bool inputEmulation = GetInputEmulationDevice().IsEnabled();
    // A socket may be closed by a stream while delivering: walk the ports, not the sockets.
    std::vector<uint16_t> ports;
    ports.reserve(m_ports.size());
    for (const PortEntry& entry : m_ports)
        ports.push_back(entry.first);
    for (uint16_t port : ports) {
        QueuingSocket* socket = FindSocket(port);
        if (socket == nullptr)
            continue;
        if (socket->IsReceiveReady()) {
            const InetAddress from = socket->GetSourceAddress();
            if (Buffer* buffer = socket->CompleteReceive()) {
                if (inputEmulation)
                    socket->GetInputPipeline().Push(buffer, from);
                else
                    ReceiveFilter(socket, buffer, from);
                buffer->ReleaseRef();
            }
            socket->PostReceive(GetMTU());
        }
        if (inputEmulation) {
            Buffer* buffer = nullptr;
            InetAddress from;
            while (socket->GetInputPipeline().Pull(&buffer, &from)) {
                ReceiveFilter(socket, buffer, from);
                socket->GetInputPipeline().Drop();
            }
        }
        DeliverIncoming();
        socket = FindSocket(port);
        if (socket != nullptr && socket->IsSendReady()) {
            socket->ReleaseSendContext();
            FlushOutgoing();
        }
    }
}

void UDPTransport::DeliverIncoming() {
    TransportLockScope hold(m_queueLock);
    Packet* packet = m_incoming.GetFirst();
    while (packet != nullptr) {
        packet->SetQueuedTime(Time::Now());
        packet->AcquireRef();
        Packet* next = m_incoming.Remove(packet);
        GetVPortTable().DispatchPacket(packet);
        // Delivery may have queued or removed packets: go on from the head.
        next = m_incoming.GetFirst();
        packet = next;
    }
}

void UDPTransport::FlushOutgoing() {
    TransportLockScope hold(m_queueLock);
    const bool outputEmulation = GetOutputEmulationDevice().IsEnabled();
    while (Packet* head = m_outgoing.GetFirst()) {
        const uint16_t port = head->GetLocalUdpPort();
        QueuingSocket* socket = FindSocket(port);
        if (socket == nullptr) {
            Trace(TraceLog::D_TRACE_TRANSPORT, "Packet Released, Port %u closed or not opened", port);
            m_outgoing.Remove(head);
            continue;
        }
        if (!outputEmulation && socket->IsSendPending()) {
            // A send that finished at once leaves the line free.
            if (!socket->IsSendDone())
                break;
            socket->ReleaseSendContext();
        }
        InetAddress peer;
        Buffer* datagram = socket->BuildDatagram(m_outgoing, m_routing.GetMaxDatagramSize(), &peer);
        if (datagram == nullptr) {
            // An oversized head was dropped: look again; otherwise the head is not ready.
            if (m_outgoing.GetFirst() != head)
                continue;
            break;
        }
        if (m_routing.IsRouted(peer)) {
            m_routing.SendRouted(datagram, peer, port);
            continue;
        }
        const bool sent = outputEmulation ? socket->EmulatedSend(datagram, peer) : socket->SendAndRelease(datagram, peer);
        if (!sent)
            break;
    }
    if (outputEmulation) {
        for (const PortEntry& entry : m_ports) {
            QueuingSocket* socket = entry.second;
            for (;;) {
                if (socket->IsSendPending() && socket->IsSendDone())
                    socket->ReleaseSendContext();
                if (!socket->FlushEmulatedOutput())
                    break;
            }
        }
    }
}

void UDPTransport::RunOnce() {
    {
        TransportLockScope hold(m_queueLock);
        if (m_ports.empty())
            return;
    }
    ProfilingStopwatch stopwatch;
    DeliverIncoming();
    FlushOutgoing();
    GetVPortTable().ServiceStreams();
    uint32_t passes = 0;
    if (EmulationOn()) {
        ProcessSockets();
        DeliverIncoming();
        FlushOutgoing();
        GetVPortTable().ServiceStreams();
        ++passes;
    }
    // Bounded: a peer that keeps sending must not hold the dispatch.
    while (passes < m_maxSocketPasses && m_notifier.WaitAny(0)) {
        ProcessSockets();
        DeliverIncoming();
        FlushOutgoing();
        GetVPortTable().ServiceStreams();
        ++passes;
    }
    m_lastSocketPasses = passes;
    m_jobUnit.AddSample(stopwatch.Elapsed());
}

uint32_t UDPTransport::ThreadLoop(void*) {
    while (!m_stop.load(std::memory_order_acquire)) {
        InstanceTable::SetCurrentInstanceIndex(m_instance);
        bool idle;
        {
            TransportLockScope hold(m_queueLock);
            idle = m_ports.empty();
        }
        if (idle) {
            Platform::Sleep(kIdlePortSleep);
            continue;
        }
        const bool activity = m_notifier.WaitAny(m_waitTimeout);
        if (!activity && m_idlePause != 0)
            Platform::Sleep(m_idlePause);
        if (activity || EmulationOn())
            ProcessSockets();
        GetVPortTable().ServiceStreams();
        DeliverIncoming();
        FlushOutgoing();
    }
    return 0;
}

} // namespace Ostrel
