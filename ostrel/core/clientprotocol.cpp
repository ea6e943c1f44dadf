#include "ostrel/core/clientprotocol.h"

#include "ostrel/core/bytestream.h"
#include "ostrel/core/callcontext.h"
#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/core.h"
#include "ostrel/core/docoretypes.h"
#include "ostrel/core/log.h"
#include "ostrel/core/message.h"
#include "ostrel/core/protocolrequestbroker.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/core/serverprotocol.h"
#include "ostrel/transport/endpoint.h"

#include <cstring>

namespace Ostrel {

namespace {

constexpr uint32_t kClientSendReliable = 1;

void FailCall(ProtocolCallContext* context, uint32_t code) { context->SetStateFailure(Result(code)); }

// Why a response does not belong to the call it names; none when it does.
const char* ResponseMismatch(const ProtocolCallContext* context, uint8_t protocolId, EndPoint* endpoint, bool success,
                             ByteStream& stream) {
    if (context->GetState() != CallContext::CallInProgress)
        return "the call is not in progress";
    if (context->GetDependentEndPoint() != endpoint)
        return "it came from another endpoint";
    if (context->GetProtocolId() != protocolId)
        return "it is for another protocol";
    if (success) {
        if (stream.GetRemaining() < 4)
            return "it has no method id";
        const uint8_t* word = stream.GetCurrent();
        const uint32_t method = static_cast<uint32_t>(word[0]) | static_cast<uint32_t>(word[1]) << 8 |
                                static_cast<uint32_t>(word[2]) << 16 | static_cast<uint32_t>(word[3]) << 24;
        if (method != (context->GetMethodId() | ClientProtocol::kResponseMethodFlag))
            return "it is for another method";
    }
    return nullptr;
}

} // namespace

bool ClientProtocol::IsAKindOf(const char* type) const {
    return (type != nullptr && std::strcmp(type, "ClientProtocol") == 0) || Protocol::IsAKindOf(type);
}

void ClientProtocol::WriteProtocolByte(Message& message, uint32_t type) const {
    DOCoreTypes::Add(message, static_cast<uint8_t>(type == kServer ? (GetId() | 0x80) : GetId()));
}

bool ClientProtocol::BeginCall(ProtocolCallContext* context, Message& message, uint32_t methodId) {
    if (context == nullptr || !context->Begin(GetId(), methodId))
        return false;
    DOCoreTypes::Add(message, context->GetId());
    return true;
}

void ClientProtocol::WriteMethodId(Message& message, uint32_t methodId) { DOCoreTypes::Add(message, methodId); }

bool ClientProtocol::BeginRequest(ProtocolCallContext* context, Message& message, uint32_t methodId) {
    WriteProtocolByte(message, kServer);
    if (!BeginCall(context, message, methodId))
        return false;
    WriteMethodId(message, methodId);
    return true;
}

bool ClientProtocol::SendRequest(ProtocolCallContext* context, Message& message) {
    if (context == nullptr)
        return false;
    ProtocolRequestBroker* broker = GetBroker();
    if (broker == nullptr) {
        FailCall(context, kCallNotSent);
        return false;
    }
    if (IsLocal()) {
        ServerProtocol* server = broker->FindServerProtocol(GetId());
        if (server == nullptr) {
            FailCall(context, kNoSuchProtocolOrMethod);
            return false;
        }
        ByteStream request(message.GetBuffer());
        request.SetPosition(Message::kHeaderSize);
        uint8_t key = 0;
        DOCoreTypes::Extract(request, key);
        const Result result = broker->CallLocal(request, this, server, nullptr);
        if (result.IsSuccess())
            return true;
        if (context->GetState() == CallContext::CallInProgress)
            context->SetStateFailure(result);
        return false;
    }
    ScopedDispatchLock hold;
    EndPoint* endpoint = GetEndPoint();
    if (endpoint == nullptr) {
        FailCall(context, kCallNotSent);
        return false;
    }
    const Result sent = endpoint->Send(message.GetBuffer(), kClientSendReliable);
    if (!sent.IsSuccess()) {
        context->SetStateFailure(sent);
        return false;
    }
    context->SetDependentConnection(endpoint, endpoint->GetConnectionID());
    return true;
}

void ClientProtocol::ProcessResponse(ByteStream& stream, EndPoint* endpoint) {
    SetCurrentEndPoint(endpoint);
    uint8_t flag = 0;
    if (!DOCoreTypes::Extract(stream, flag))
        return;
    uint32_t code = 0;
    if (flag == 0 && !DOCoreTypes::Extract(stream, code))
        return;
    uint32_t callId = 0;
    if (!DOCoreTypes::Extract(stream, callId))
        return;
    Core* core = Core::GetCore();
    CallContextRegister* calls = core ? core->GetCallContextRegister() : nullptr;
    CallContext* found = calls ? calls->Find(callId) : nullptr;
    if (found == nullptr)
        return;
    auto* context = dynamic_cast<ProtocolCallContext*>(found);
    const char* mismatch =
        context ? ResponseMismatch(context, GetId(), endpoint, flag != 0, stream) : "the call is not a remote call";
    if (mismatch) {
        Log::Print(Log::kWarning, "Dropped a response of protocol %u for call %u: %s", GetId(), callId, mismatch);
        return;
    }
    if (flag == 0) {
        // A failure carrying a success code must still read as a failure.
        const Result failure = Result(code).IsSuccess() ? Result(Result::kFailure) : Result(code);
        context->SetStateFailure(failure);
        return;
    }
    const Result extracted = ExtractResults(stream, context);
    if (!extracted.IsSuccess())
        context->SetStateFailure(extracted);
    else if (stream.GetErrorFlag())
        FailCall(context, kNoSuchProtocolOrMethod);
    else
        CompleteCallSuccess(context);
}

} // namespace Ostrel
