#pragma once
// The three services a NAT traversal engine works with once registered: the adapter that
// sends raw datagrams to udp station URLs and holds the station's public URL, the relay
// that introduces two stations to each other, and the echo service that reports the
// station's public address. The system registers none of them.

#include "ostrel/core/stationurl.h"

#include <cstdint>
#include <list>

namespace Ostrel {

class Buffer;
class NATTraversalEngine;

class NATTransportAdapter {
public:
    virtual ~NATTransportAdapter() = default;
    // Bytes put before every raw datagram; false (or a length of 0) for none.
    virtual bool GetHeader(const uint8_t** header, uint32_t* length) = 0;
    virtual void SendRaw(StationURL& url, const uint8_t* bytes, uint32_t length) = 0;
    StationURL& GetPublicURL() { return m_publicURL; }

private:
    StationURL m_publicURL;
};

class NATRelayInterface {
public:
    virtual ~NATRelayInterface() = default;
    virtual void Introduce(std::list<StationURL>& prudpURLs) = 0;
    virtual void Introduce(std::list<StationURL>& udpURLs, StationURL& publicURL) = 0;
    void SetEngine(NATTraversalEngine* engine) { m_engine = engine; }
    NATTraversalEngine* GetEngine() const { return m_engine; }

private:
    NATTraversalEngine* m_engine = nullptr;
};

class NATEchoInterface {
public:
    virtual ~NATEchoInterface() = default;
    // Builds the datagram for the request into output and chooses the station it goes to.
    virtual void BuildRequest(const Buffer& request, Buffer& output, StationURL& target) = 0;
};

} // namespace Ostrel
