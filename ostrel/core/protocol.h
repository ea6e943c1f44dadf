#pragma once
// One side of a remote service: a client protocol sends requests and turns responses into
// call results, a server protocol runs the methods peers ask for. Both register with their
// request broker under their protocol byte while they are initialized.

#include "ostrel/core/systemcomponent.h"

#include <cstdint>

namespace Ostrel {

class EndPoint;
class ProtocolRequestBroker;

class Protocol : public SystemComponent {
public:
    enum Flags : uint32_t {
        kRegisterWithBroker = 0x1,
        kNoDispatchLock = 0x2,
        kNoResponse = 0x8,
        kReleaseLockBeforeLocalSend = 0x10,
    };
    enum Type : uint32_t { kClient = 0, kServer = 1 };

    explicit Protocol(uint32_t flags);
    ~Protocol() override;

    const char* GetType() const override { return "Protocol"; }
    bool IsAKindOf(const char* type) const override;
    void TraceDetails(uint32_t flags) override;
    bool BeginInitialization() override;
    bool BeginTermination() override;

    virtual uint32_t GetProtocolType() const = 0;
    virtual void PeerDisconnected(EndPoint*) {}
    virtual void FaultDetected(EndPoint*, uint32_t) {}
    // A new protocol of the same class, or none.
    virtual Protocol* Clone() { return nullptr; }

    void SetId(uint8_t id) { m_id = id; }
    uint8_t GetId() const { return m_id; }
    // The broker's key: id, | 0x80 for a server protocol.
    uint8_t GetKey() const { return static_cast<uint8_t>(GetProtocolType() == kServer ? (m_id | 0x80) : m_id); }
    void SetEndPoint(EndPoint* endpoint) { m_endpoint = endpoint; }
    EndPoint* GetEndPoint() const { return m_endpoint; }
    void SetBroker(ProtocolRequestBroker* broker) { m_broker = broker; }
    ProtocolRequestBroker* GetBroker() const { return m_broker; }
    void SetFlag(uint32_t bits) { m_flags |= bits; }
    void ClearFlag(uint32_t bits) { m_flags &= ~bits; }
    bool TestFlag(uint32_t mask) const { return (m_flags & mask) == mask; }
    uint32_t GetFlags() const { return m_flags; }

    void SetCurrentEndPoint(EndPoint* endpoint);
    EndPoint* GetCurrentEndPoint() const { return m_currentEndPoint; }
    void SetLocal(uint32_t principal, uint32_t connection);
    bool IsLocal() const { return m_local; }
    uint32_t GetCallerPrincipalId() const { return m_callerPrincipal; }
    uint32_t GetCallerConnectionId() const { return m_callerConnection; }

private:
    uint8_t m_id = 0;
    EndPoint* m_endpoint = nullptr;
    ProtocolRequestBroker* m_broker = nullptr;
    uint32_t m_flags;
    EndPoint* m_currentEndPoint = nullptr;
    bool m_local = false;
    uint32_t m_callerPrincipal = 0;
    uint32_t m_callerConnection = 0;
};

} // namespace Ostrel
