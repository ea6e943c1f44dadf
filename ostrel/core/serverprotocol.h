#pragma once
// The serving side of a remote service. The broker hands it each request; the generated
// dispatcher reads the method id and inputs, runs the method and writes the outputs.

#include "ostrel/core/protocol.h"
#include "ostrel/core/result.h"

#include <cstdint>

namespace Ostrel {

class ByteStream;
class Message;
class PerfCounter;

class ServerProtocol : public Protocol {
public:
    static constexpr uint32_t kSlowRequestMilliseconds = 500;

    explicit ServerProtocol(uint32_t flags) : Protocol(flags) {}
    ~ServerProtocol() override;

    const char* GetType() const override { return "ServerProtocol"; }
    bool IsAKindOf(const char* type) const override;
    uint32_t GetProtocolType() const override { return kServer; }

    // Generated per service. A dispatcher whose inputs could not be read (the stream's
    // error flag is up) answers SetCallResult(0x80010002) and does not run the method.
    virtual void Dispatch(ByteStream& request, Message& results, bool& send, EndPoint* endpoint) = 0;

    void ProcessRequest(ByteStream& request, Message& results, bool& send, EndPoint* endpoint);
    // The result of the broker's current operation: sent as the error code of the response.
    void SetCallResult(const Result& result);

    // Made at the first request; none before.
    PerfCounter* GetCallsCounter() const { return m_calls; }
    PerfCounter* GetRequestTrafficCounter() const { return m_requestTraffic; }
    PerfCounter* GetResponseTrafficCounter() const { return m_responseTraffic; }

    // Shared by all server protocols.
    static PerfCounter& GetNonBlockingRequests();
    static PerfCounter& GetBlockingRequests();
    static PerfCounter& GetSlowRequestsTotal();
    static PerfCounter& GetSlowRequestsExecution();

private:
    void NameCounters();

    PerfCounter* m_calls = nullptr;
    PerfCounter* m_requestTraffic = nullptr;
    PerfCounter* m_responseTraffic = nullptr;
};

} // namespace Ostrel
