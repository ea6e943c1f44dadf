#include "ostrel/transport/network.h"

#include "ostrel/core/core.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/log.h"
#include "ostrel/transport/nattraversalengine.h"
#include "ostrel/transport/stream.h"
#include "ostrel/transport/udptransport.h"
#include "ostrel/transport/streamsettings.h"
#include "ostrel/transport/transportadapter.h"
#include "ostrel/transport/zlibcompression.h"

#include <atomic>

namespace Ostrel {

namespace {

constexpr uint32_t kNetworkLockSpin = 0x40000000;
constexpr uint32_t kConnectionsPeriod = 60000;
// The stream types whose packets carry the Network's engines.
constexpr int32_t kEngineStreamTypes[] = {Stream::kQN, Stream::kQNSec};

std::atomic<int32_t> g_compressionAlgorithm{Network::kZLib};
std::atomic<bool> g_rc4Enabled{true};

void TraceInit(const char* text) {
    TraceLog* trace = TraceLog::GetInstance();
    if (trace->HasAnyFlag(TraceLog::TRACE_INIT))
        trace->Print("%s", text);
}

} // namespace

Network::Network()
    : m_lock(kNetworkLockSpin), m_singleton(InstanceControlTable::kNetwork),
      m_connections("PRUDP Connections", true, kConnectionsPeriod, "") {
    m_singleton.SetObject(this);
    Core::AcquireCore();
    TransportAdapter::SetTransportAdapter(TransportAdapter::GetBuiltInAdapter());
    m_transport = new ("Network", __LINE__) UDPTransport();
    if (m_transport != nullptr) {
        const Result started = m_transport->Start();
        if (!started.IsSuccess())
            Log::Print(Log::kError, "Network: the UDP transport did not start (0x%x)", started.GetReturnCode());
        m_natTraversalEngine = new ("Network", __LINE__) NATTraversalEngine(m_transport);
    }
    ApplyCompression(g_compressionAlgorithm.load());
    ApplyRC4(g_rc4Enabled.load());
}

Network::~Network() {
    delete m_natTraversalEngine;
    m_natTraversalEngine = nullptr;
    if (m_transport != nullptr)
        m_transport->RequestStop();
    delete m_transport;
    m_transport = nullptr;
    Core::ReleaseCore();
    if (TransportAdapter* adapter = TransportAdapter::GetTransportAdapter())
        adapter->Terminate();
    for (int32_t type : kEngineStreamTypes) {
        StreamSettings& settings = GetStreamSettings(type);
        if (settings.GetCompressionAlgorithm() == m_compression)
            settings.SetCompressionAlgorithm(nullptr);
        if (settings.GetEncryptionAlgorithm() == &m_rc4)
            settings.SetEncryptionAlgorithm(nullptr);
    }
    delete m_compression;
    m_compression = nullptr;
    {
        ScopedCS hold(m_urlListLock);
        m_localURLs.clear();
    }
    m_singleton.SetObject(nullptr);
}

Network* Network::CreateNetwork() {
    ScopedCS guard(Core::GetCoreLock());
    if (Network* network = GetNetwork()) {
        network->AcquireRef();
        return network;
    }
    TraceInit("Creating the Network");
    return new ("Network", __LINE__) Network();
}

Network* Network::GetNetwork() {
    InstanceControl* control =
        InstanceTable::GetInstanceControl(InstanceControlTable::kNetwork, InstanceTable::CurrentInstanceIndex());
    return control != nullptr ? static_cast<Network*>(control->GetObject()) : nullptr;
}

void Network::ReleaseNetwork() {
    ScopedCS guard(Core::GetCoreLock());
    if (Network* network = GetNetwork())
        network->ReleaseRef();
}

void Network::ApplyCompression(int32_t algorithm) {
    ZLibCompression* previous = m_compression;
    m_compression = nullptr;
    if (algorithm == kNoCompression) {
        TraceInit("Network: no compression engine used");
    } else if (algorithm == kZLib) {
        TraceInit("Network: set ZLib as compression engine");
        m_compression = new ("Network", __LINE__) ZLibCompression();
    } else {
        Log::Print(Log::kFatal, "Not supported Network::ECompAlgo: %d", algorithm);
        Log::Print(Log::kFatal, "E.g.: do you use LZoComp while this is not supported?");
    }
    for (int32_t type : kEngineStreamTypes)
        GetStreamSettings(type).SetCompressionAlgorithm(m_compression);
    // Only after no stream type names it any more.
    delete previous;
}

void Network::ApplyRC4(bool on) {
    TraceInit(on ? "Network: set RC4 encryption engine" : "Network: no encryption engine used");
    for (int32_t type : {Stream::kQNSec, Stream::kQN})
        GetStreamSettings(type).SetEncryptionAlgorithm(on ? &m_rc4 : nullptr);
}

void Network::SetCompressionAlgorithm(int32_t algorithm) {
    g_compressionAlgorithm.store(algorithm);
    ScopedCS guard(Core::GetCoreLock());
    if (Network* network = GetNetwork()) {
        ScopedCS hold(network->m_lock);
        network->ApplyCompression(algorithm);
    }
}

int32_t Network::GetCompressionAlgorithm() { return g_compressionAlgorithm.load(); }

void Network::EnableRC4() {
    g_rc4Enabled.store(true);
    ScopedCS guard(Core::GetCoreLock());
    if (Network* network = GetNetwork())
        network->ApplyRC4(true);
}

void Network::DisableRC4() {
    g_rc4Enabled.store(false);
    ScopedCS guard(Core::GetCoreLock());
    if (Network* network = GetNetwork())
        network->ApplyRC4(false);
}

bool Network::IsRC4Enabled() { return g_rc4Enabled.load(); }

void Network::AddLocalURL(const StationURL& url) {
    ScopedCS hold(m_urlListLock);
    StationURL candidate(url);
    for (StationURL& listed : m_localURLs)
        if (listed == candidate)
            return;
    m_localURLs.push_back(candidate);
}

bool Network::RemoveLocalURL(const StationURL& url) {
    ScopedCS hold(m_urlListLock);
    StationURL candidate(url);
    for (auto it = m_localURLs.begin(); it != m_localURLs.end(); ++it)
        if (*it == candidate) {
            m_localURLs.erase(it);
            return true;
        }
    return false;
}

void Network::GetLocalURLs(std::list<StationURL>& out) {
    ScopedCS hold(m_urlListLock);
    out = m_localURLs;
}

void Network::SortAndFilterTargetURLs(std::list<StationURL>& targetURLs) {
    ScopedCS hold(m_urlListLock);
    TransportAdapter* adapter = TransportAdapter::GetTransportAdapter();
    if (adapter == nullptr)
        adapter = TransportAdapter::GetBuiltInAdapter();
    adapter->SortAndFilterTargetURLs(m_localURLs, targetURLs);
}

namespace {

NATTraversalEngine* CurrentNATEngine() {
    Network* network = Network::GetNetwork();
    return network != nullptr ? network->GetNATTraversalEngine() : nullptr;
}

} // namespace

bool Network::GetPublicURL(int32_t urlType, StationURL* out) {
    NATTraversalEngine* engine = CurrentNATEngine();
    return engine != nullptr && engine->GetPublicURL(urlType, out);
}

bool Network::FetchPublicURL(CallContext* context, int32_t urlType) {
    NATTraversalEngine* engine = CurrentNATEngine();
    return engine != nullptr && engine->FetchPublicURL(context, urlType);
}

bool Network::RegisterNATAdapter(int32_t urlType, NATTransportAdapter* adapter) {
    NATTraversalEngine* engine = CurrentNATEngine();
    return engine != nullptr && engine->RegisterAdapter(urlType, adapter);
}

bool Network::UnregisterNATAdapter(int32_t urlType) {
    NATTraversalEngine* engine = CurrentNATEngine();
    return engine != nullptr && engine->UnregisterAdapter(urlType);
}

} // namespace Ostrel
