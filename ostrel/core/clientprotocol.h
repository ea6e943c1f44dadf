#pragma once
// The calling side of a remote service. Generated stubs build a request with the pieces
// below and send it; the broker hands each response back here, where it completes the
// call context it belongs to.

#include "ostrel/core/protocol.h"
#include "ostrel/core/result.h"

#include <cstdint>

namespace Ostrel {

class ByteStream;
class Message;
class ProtocolCallContext;

class ClientProtocol : public Protocol {
public:
    static constexpr uint32_t kCallNotSent = 0x80010001;
    static constexpr uint32_t kNoSuchProtocolOrMethod = 0x80010002;
    static constexpr uint32_t kResponseMethodFlag = 0x8000;

    explicit ClientProtocol(uint32_t flags) : Protocol(flags) {}
    ~ClientProtocol() override = default;

    const char* GetType() const override { return "ClientProtocol"; }
    bool IsAKindOf(const char* type) const override;
    uint32_t GetProtocolType() const override { return kClient; }

    // Generated per service: reads the method id | 0x8000 word and the outputs into the
    // addresses the stub recorded. Answers 0x80010002 for a method it does not know.
    virtual Result ExtractResults(ByteStream& stream, ProtocolCallContext* context) = 0;

    // The stub's pieces, under the dispatch lock.
    void WriteProtocolByte(Message& message, uint32_t type) const;
    // Begins the call (recording this protocol and the method) and writes its call id;
    // false when the context cannot begin.
    bool BeginCall(ProtocolCallContext* context, Message& message, uint32_t methodId);
    static void WriteMethodId(Message& message, uint32_t methodId);
    // All three: protocol byte, call id, method id.
    bool BeginRequest(ProtocolCallContext* context, Message& message, uint32_t methodId);

    bool SendRequest(ProtocolCallContext* context, Message& message);
    // The stream is positioned after the protocol byte. A response is taken only from the
    // endpoint the call was sent on (or locally for a local call), for this protocol, and
    // when it succeeded, for the method called; anything else is dropped.
    void ProcessResponse(ByteStream& stream, EndPoint* endpoint);
};

} // namespace Ostrel
