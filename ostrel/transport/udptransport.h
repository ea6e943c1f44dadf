#pragma once
// Moves PRUDP packets between the streams and UDP sockets: one queuing socket per local
// port, an incoming and an outgoing packet queue, and the pump that runs them, either the
// always-run job "UDPTransport::TransportJob" (threaded scheduling off) or the object thread
// "Transport Thread". Everything runs under the scheduler's dispatch lock.

#include "ostrel/core/job.h"
#include "ostrel/core/objectthread.h"
#include "ostrel/core/profilingunit.h"
#include "ostrel/transport/iocompletionnotifier.h"
#include "ostrel/transport/packetqueue.h"
#include "ostrel/transport/roottransport.h"
#include "ostrel/transport/routingcomponent.h"

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

namespace Ostrel {

class QueuingSocket;
class Scheduler;

class UDPTransport : public RootTransport {
public:
    static constexpr uint32_t kSocketStartupFailed = 0x8001000C;
    static constexpr uint32_t kInvalidURL = 0x80050003;
    static constexpr uint32_t kInvalidArgument = 0x8001000A;
    // Bytes counted per live packet.
    static constexpr uint32_t kBytesPerPacket = 1292;
    static constexpr uint32_t kThreadWaitTimeout = 10;
    static constexpr uint32_t kIdlePortSleep = 50;
    // Socket passes one job run makes at most; what is left waits for the next dispatch.
    static constexpr uint32_t kDefaultMaxSocketPasses = 64;

    class TransportJob : public Job {
    public:
        explicit TransportJob(UDPTransport* transport) : Job("UDPTransport::TransportJob"), m_transport(transport) {}
        void Work() override { m_transport->RunOnce(); }

    private:
        UDPTransport* m_transport;
    };

    struct Options {
        // None: the current core's scheduler.
        Scheduler* scheduler = nullptr;
        // -1: as the core's threaded scheduling says.
        int32_t threaded = -1;
    };

    UDPTransport();
    explicit UDPTransport(const Options& options);
    ~UDPTransport() override;

    Result Start() override;
    bool Listen(uint16_t port, uint16_t* outPort, bool bPreferred, uint32_t trafficType) override;
    bool StopListeningAll() override;
    bool StopListening(uint16_t port) override;
    int32_t GetListeningPortCount() override;
    Result SendRaw(StationURL& url, Buffer* buffer) override;
    bool Send(uint16_t sourcePort, uint32_t streamType, uint8_t sourceVPort, uint8_t destinationVPort, PacketOut* packet,
              bool bDefer) override;
    bool ReceivePacket(uint16_t port, Buffer* buffer, const InetAddress& from) override;
    RoutingComponent* GetRouting() override { return &m_routing; }
    uint32_t GetPacketCount() override;
    uint32_t GetPacketMemory() override;
    void RequestStop() override { m_stop.store(true, std::memory_order_release); }
    uint64_t SetThreadAffinity(uint64_t mask) override;

    void RunOnce();
    uint32_t ThreadLoop(void*);

    // One pass over the sockets: completed receives, emulated input, delivery, completed sends.
    void ProcessSockets();
    void DeliverIncoming();
    void FlushOutgoing();

    bool IsThreaded() const { return m_threaded; }
    bool HasPump() const { return m_thread != nullptr || m_job != nullptr; }
    Scheduler* GetScheduler() const { return m_scheduler; }
    IOCompletionNotifier& GetNotifier() { return m_notifier; }
    PacketQueue& GetIncomingQueue() { return m_incoming; }
    PacketQueue& GetOutgoingQueue() { return m_outgoing; }
    ProfilingUnit& GetJobUnit() { return m_jobUnit; }
    QueuingSocket* FindSocket(uint16_t port);
    void SetMaxSocketPasses(uint32_t passes) { m_maxSocketPasses = passes == 0 ? 1 : passes; }
    uint32_t GetMaxSocketPasses() const { return m_maxSocketPasses; }
    // Socket passes the last job run made.
    uint32_t GetLastSocketPasses() const { return m_lastSocketPasses; }
    void SetIdlePause(uint32_t milliseconds) { m_idlePause = milliseconds; }

    // For tests: the socket library's start-up.
    using StartupFunction = bool (*)();
    static void SetSocketStartupForTest(StartupFunction startup);

private:
    using PortEntry = std::pair<uint16_t, QueuingSocket*>;

    void Construct();
    bool BindSocket(uint16_t port, uint32_t trafficType, uint16_t* boundPort);
    void ReceiveFilter(QueuingSocket* socket, Buffer* buffer, const InetAddress& from);
    bool EmulationOn();
    void ReportLocalURLs(uint16_t port, bool add);
    void Trace(uint32_t flags, const char* format, ...) __attribute__((format(printf, 3, 4)));

    ObjectThread<UDPTransport, void*>* m_thread = nullptr;
    TransportJob* m_job = nullptr;
    std::vector<PortEntry> m_ports;
    IOCompletionNotifier m_notifier;
    Scheduler* m_scheduler;
    MutexPrimitive* m_queueLock;
    PacketQueue m_incoming;
    PacketQueue m_outgoing;
    ProfilingUnit m_jobUnit;
    uint32_t m_instance;
    RoutingComponent m_routing;
    std::atomic<bool> m_stop{false};
    bool m_threaded;
    uint32_t m_maxSocketPasses = kDefaultMaxSocketPasses;
    uint32_t m_lastSocketPasses = 0;
    uint32_t m_waitTimeout = kThreadWaitTimeout;
    uint32_t m_idlePause = 0;
};

} // namespace Ostrel
