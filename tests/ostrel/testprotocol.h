#pragma once
// Test support: a hand-written protocol pair in the shape generated services take. The
// client stubs code a request and record where the outputs go; the extractor reads them
// back; the server dispatcher reads the inputs, refuses what it cannot read, runs the
// method and codes its outputs.

#include "ostrel/core/callcontext.h"
#include "ostrel/core/clientprotocol.h"
#include "ostrel/core/core.h"
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/message.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/core/serverprotocol.h"

#include <cstdint>

namespace OstrelTest {

constexpr uint8_t kTestProtocolId = 29;
enum TestMethod : uint32_t { kEcho = 1, kAdd = 2, kFail = 3 };

class TestProtocolClient : public Ostrel::ClientProtocol {
public:
    explicit TestProtocolClient(uint32_t flags = kRegisterWithBroker) : ClientProtocol(flags) { SetId(kTestProtocolId); }

    bool CallEcho(Ostrel::ProtocolCallContext* context, const Ostrel::String& text, Ostrel::String* out) {
        Ostrel::ScopedDispatchLock hold;
        Ostrel::Message message;
        if (!BeginRequest(context, message, kEcho))
            return false;
        Ostrel::DOCoreTypes::Add(message, text);
        context->AddOutputParameter(out);
        return SendRequest(context, message);
    }
    bool CallAdd(Ostrel::ProtocolCallContext* context, int32_t a, int32_t b, int32_t* sum) {
        Ostrel::ScopedDispatchLock hold;
        Ostrel::Message message;
        if (!BeginRequest(context, message, kAdd))
            return false;
        Ostrel::DOCoreTypes::Add(message, a);
        Ostrel::DOCoreTypes::Add(message, b);
        context->AddOutputParameter(sum);
        return SendRequest(context, message);
    }
    bool CallFail(Ostrel::ProtocolCallContext* context, uint32_t code) {
        Ostrel::ScopedDispatchLock hold;
        Ostrel::Message message;
        if (!BeginRequest(context, message, kFail))
            return false;
        Ostrel::DOCoreTypes::Add(message, code);
        return SendRequest(context, message);
    }
    // A method this pair does not have: the server refuses it, the extractor too.
    bool CallUnknown(Ostrel::ProtocolCallContext* context, uint32_t method) {
        Ostrel::ScopedDispatchLock hold;
        Ostrel::Message message;
        if (!BeginRequest(context, message, method))
            return false;
        return SendRequest(context, message);
    }

    Ostrel::Result ExtractResults(Ostrel::ByteStream& stream, Ostrel::ProtocolCallContext* context) override {
        uint32_t method = 0;
        if (!Ostrel::DOCoreTypes::Extract(stream, method))
            return Ostrel::Result(Ostrel::Result::kSuccess);
        switch (method) {
        case kEcho | kResponseMethodFlag: {
            Ostrel::String text;
            if (Ostrel::DOCoreTypes::Extract(stream, text))
                if (auto* out = static_cast<Ostrel::String*>(context->GetOutputParameter(0)))
                    *out = text;
            return Ostrel::Result(Ostrel::Result::kSuccess);
        }
        case kAdd | kResponseMethodFlag: {
            int32_t sum = 0;
            if (Ostrel::DOCoreTypes::Extract(stream, sum))
                if (auto* out = static_cast<int32_t*>(context->GetOutputParameter(0)))
                    *out = sum;
            return Ostrel::Result(Ostrel::Result::kSuccess);
        }
        case kFail | kResponseMethodFlag:
            return Ostrel::Result(Ostrel::Result::kSuccess);
        default:
            return Ostrel::Result(kNoSuchProtocolOrMethod);
        }
    }
};

class TestProtocolServer : public Ostrel::ServerProtocol {
public:
    explicit TestProtocolServer(uint32_t flags = kRegisterWithBroker) : ServerProtocol(flags) { SetId(kTestProtocolId); }

    Ostrel::Protocol* Clone() override {
        if (!m_cloneable)
            return nullptr;
        auto* clone = new TestProtocolServer(GetFlags());
        if (clone)
            clone->SetId(0);
        return clone;
    }

    void Dispatch(Ostrel::ByteStream& request, Ostrel::Message& results, bool& send, Ostrel::EndPoint*) override {
        using namespace Ostrel::DOCoreTypes;
        ++m_calls;
        if (Ostrel::Core* core = Ostrel::Core::GetCore()) {
            m_seenPrincipal = core->GetCurrentPrincipal();
            m_seenConnection = core->GetCurrentConnection();
        }
        uint32_t method = 0;
        Extract(request, method);
        send = true;
        switch (method) {
        case kEcho: {
            Ostrel::String text;
            Extract(request, text);
            if (request.GetErrorFlag())
                break;
            Add(results, method | Ostrel::ClientProtocol::kResponseMethodFlag);
            Add(results, text);
            return;
        }
        case kAdd: {
            int32_t a = 0;
            int32_t b = 0;
            Extract(request, a);
            Extract(request, b);
            if (request.GetErrorFlag())
                break;
            Add(results, method | Ostrel::ClientProtocol::kResponseMethodFlag);
            Add(results, static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
            return;
        }
        case kFail: {
            uint32_t code = 0;
            Extract(request, code);
            if (request.GetErrorFlag())
                break;
            SetCallResult(Ostrel::Result(code));
            return;
        }
        default:
            break;
        }
        SetCallResult(Ostrel::Result(Ostrel::ClientProtocol::kNoSuchProtocolOrMethod));
    }

    void PeerDisconnected(Ostrel::EndPoint*) override { ++m_disconnects; }
    void FaultDetected(Ostrel::EndPoint*, uint32_t reason) override {
        ++m_faults;
        m_lastFault = reason;
    }

    bool m_cloneable = true;
    int m_calls = 0;
    int m_disconnects = 0;
    int m_faults = 0;
    uint32_t m_lastFault = 0;
    uint32_t m_seenPrincipal = 0;
    uint32_t m_seenConnection = 0;
};

} // namespace OstrelTest
