#pragma once
// Where a platform changes how the transport finds its local addresses, resolves and
// orders peer URLs and which socket driver it uses. One adapter is current process-wide.

#include "ostrel/core/rootobject.h"

#include <list>

namespace Ostrel {

class CallContext;
class SocketDriver;
class StationURL;

class TransportAdapter : public RootObject {
public:
    TransportAdapter() = default;
    explicit TransportAdapter(SocketDriver* driver) : m_socketDriver(driver) {}
    ~TransportAdapter() override = default;

    // One "prudp:/" URL per non-loopback interface; false only when the machine has none.
    virtual bool GetLocalURLs(std::list<StationURL>& urls);
    // Completes the call at once with success: URLs need no resolution.
    virtual void ResolveURL(CallContext* context, StationURL& url);
    virtual void ReleaseURL(StationURL&) {}
    // The target's URLs ordered and filtered against a copy of the local ones.
    virtual void SortAndFilterTargetURLs(const std::list<StationURL>& localURLs, std::list<StationURL>& targetURLs);
    virtual bool IsReady() { return true; }
    virtual void Initialize() {}
    virtual void Terminate() {}

    SocketDriver* GetSocketDriver() const { return m_socketDriver; }

    // Makes the adapter current (and its socket driver, when it has one); calls Initialize.
    static bool SetTransportAdapter(TransportAdapter* adapter);
    static TransportAdapter* GetTransportAdapter();
    // The built-in adapter, made on first use and kept for the process.
    static TransportAdapter* GetBuiltInAdapter();

private:
    SocketDriver* m_socketDriver = nullptr;
};

} // namespace Ostrel
