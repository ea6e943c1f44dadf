#pragma once
// The transport side of one middleware instance: the RC4 and zlib engines installed on
// stream types 2 and 3, the local station URLs and the "PRUDP Connections" water mark.
// Made on first demand and reference-counted; the instance's kind-1 pseudo-singleton.

#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/instancecontrol.h"
#include "ostrel/core/stationurl.h"
#include "ostrel/core/watermark.h"
#include "ostrel/transport/rc4encryption.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class CallContext;
class NATTraversalEngine;
class NATTransportAdapter;
class UDPTransport;
class ZLibCompression;

class Network : public RefCountedObject {
public:
    enum ECompAlgo : int32_t { kNoCompression = 0, kZLib = 1 };

    // Another reference on the instance's Network, made when there is none.
    static Network* CreateNetwork();
    static Network* GetNetwork();
    // Releases one reference; the last destroys the Network.
    static void ReleaseNetwork();

    // Process-wide; applied at once to an existing Network.
    static void SetCompressionAlgorithm(int32_t algorithm);
    static int32_t GetCompressionAlgorithm();
    static void EnableRC4();
    static void DisableRC4();
    static bool IsRC4Enabled();

    // Reach the NAT traversal engine of the instance's Network and answer what it
    // answers; false without a Network or an engine.
    static bool GetPublicURL(int32_t urlType, StationURL* out);
    static bool FetchPublicURL(CallContext* context, int32_t urlType);
    static bool RegisterNATAdapter(int32_t urlType, NATTransportAdapter* adapter);
    static bool UnregisterNATAdapter(int32_t urlType);

    NATTraversalEngine* GetNATTraversalEngine() const { return m_natTraversalEngine; }
    UDPTransport* GetUDPTransport() const { return m_transport; }
    MutexPrimitive& GetURLListLock() { return m_urlListLock; }
    MutexPrimitive& GetLock() { return m_lock; }
    RC4Encryption& GetRC4Engine() { return m_rc4; }
    ZLibCompression* GetCompressionEngine() const { return m_compression; }
    WaterMark& GetConnectionsWaterMark() { return m_connections; }

    // Appends unless an equal URL is listed.
    void AddLocalURL(const StationURL& url);
    bool RemoveLocalURL(const StationURL& url);
    // Replaces the list's content with the local URLs.
    void GetLocalURLs(std::list<StationURL>& out);
    // Orders and filters a target station's URLs against the local ones (through the
    // current transport adapter, under the URL-list lock).
    void SortAndFilterTargetURLs(std::list<StationURL>& targetURLs);

private:
    Network();
    ~Network() override;

    void ApplyCompression(int32_t algorithm);
    void ApplyRC4(bool on);

    MutexPrimitive m_lock;
    PseudoSingleton m_singleton;
    MutexPrimitive m_urlListLock;
    std::list<StationURL> m_localURLs;
    UDPTransport* m_transport = nullptr;
    NATTraversalEngine* m_natTraversalEngine = nullptr;
    RC4Encryption m_rc4;
    ZLibCompression* m_compression = nullptr;
    WaterMark m_connections;
};

} // namespace Ostrel
