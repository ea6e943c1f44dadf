#include "ostrel/transport/endpoint.h"

#include "ostrel/core/buffer.h"
#include "ostrel/core/log.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/transport/transportadapter.h"

namespace Ostrel {

namespace {

const char* EndPointUrlText(StationURL& url) {
    const char* text = url.GetURL().CStr();
    return text ? text : "";
}

bool TransportTraceOn(uint32_t flag) { return TraceLog::GetInstance()->HasAnyFlag(flag); }

} // namespace

EndPoint::EndPoint() = default;

EndPoint::~EndPoint() {
    SetConnectionID(0);
    SetPrincipalID(0);
    if (TransportAdapter* adapter = TransportAdapter::GetTransportAdapter())
        adapter->ReleaseURL(m_url);
}

void EndPoint::Acquire() {
    ScopedDispatchLock hold;
    if (m_stream != nullptr)
        m_stream->AcquireEndPoint(this);
    else
        Open();
}

void EndPoint::Release() {
    ScopedDispatchLock hold;
    if (m_stream != nullptr)
        m_stream->ReleaseEndPoint(this);
    else
        Close();
}

const char* EndPoint::GetStateName(uint32_t state) {
    switch (state) {
    case NotConnected:
        return "NotConnected";
    case Connecting:
        return "Connecting";
    case Connected:
        return "Connected";
    case Disconnecting:
        return "Disconnecting";
    case Faulty:
        return "Faulty";
    default:
        return "Unknown state";
    }
}

Result EndPoint::RegisterEventHandler(EndPointEventHandler* handler) {
    if (m_handler != nullptr)
        return Result(kHandlerAlreadyRegistered);
    m_handler = handler;
    return Result(Result::kSuccess);
}

void EndPoint::Trace(uint32_t flags) {
    TraceLog* log = TraceLog::GetInstance();
    if (flags == 0 || !log->HasFlags(flags))
        return;
    const char* name = GetStateName(GetState());
    log->Print("%s EndPoint to %s [%s,%s], RTT = %u, CID = %u, PID = %u", name, EndPointUrlText(m_url), name,
               IsPeerConnected() ? "Peer Connected," : "Peer Disconnected", GetRTT(), m_cid, m_pid);
}

Result EndPoint::Connect(uint32_t a, uint32_t b, CompletionCallback callback, uintptr_t userData, uint32_t c) {
    Trace(kTraceTransportConnect);
    const bool traced = TransportTraceOn(kTraceTransportConnect);
    if (traced)
        TraceLog::GetInstance()->Print("EndPoint::Connect(%s,%u) (%s)", EndPointUrlText(m_url), c, callback ? "Async" : "");
    Result result = m_url.IsValid() ? DoConnect(a, b, callback, userData, c) : Result(kInvalidURL);
    if (!result.IsSuccess() && traced) {
        if (m_url.GetURL().CStr() && m_url.GetURL().CStr()[0] != '\0')
            TraceLog::GetInstance()->Print("EndPoint::Connect(%s) failed with error 0x%x", EndPointUrlText(m_url),
                                           result.GetReturnCode());
        else
            TraceLog::GetInstance()->Print("EndPoint::Connect failed with error 0x%x", result.GetReturnCode());
    }
    Trace(kTraceTransportConnect);
    return result;
}

Result EndPoint::Disconnect(CompletionCallback callback, uintptr_t userData, uint32_t c) {
    Trace(kTraceTransportConnect);
    const bool traced = TransportTraceOn(kTraceTransportConnect);
    if (traced)
        TraceLog::GetInstance()->Print("EndPoint::Disconnect(%s,%u) (%s)", EndPointUrlText(m_url), c,
                                       callback ? "Async" : "");
    Result result = DoDisconnect(callback, userData, c);
    if (!result.IsSuccess() && traced)
        TraceLog::GetInstance()->Print("EndPoint::Disconnect(%s) returned with error 0x%x", EndPointUrlText(m_url),
                                       result.GetReturnCode());
    Trace(kTraceTransportConnect);
    return result;
}

Result EndPoint::Send(Buffer* buffer, uint32_t flags) {
    const bool traced = TransportTraceOn(kTraceTransport);
    const uint32_t size = buffer ? buffer->GetContentSize() : 0;
    if (traced)
        TraceLog::GetInstance()->Print("EndPoint::Send(%s,%u,%x)", EndPointUrlText(m_url), size, flags);
    Result result = DoSend(buffer, flags);
    if (!result.IsSuccess() && traced)
        TraceLog::GetInstance()->Print("EndPoint::Send(%s,%u,%x) returned with error 0x%x", EndPointUrlText(m_url), size,
                                       flags, result.GetReturnCode());
    return result;
}

void EndPoint::Open() {
    ++m_useCount;
    if (TransportTraceOn(kTraceTransport))
        TraceLog::GetInstance()->Print("EndPoint::Open(%s)", EndPointUrlText(m_url));
}

void EndPoint::Close() {
    --m_useCount;
    if (TransportTraceOn(kTraceTransport))
        TraceLog::GetInstance()->Print("EndPoint::Close(%s)", EndPointUrlText(m_url));
}

void EndPoint::SetConnectionID(uint32_t cid) {
    if (m_stream != nullptr) {
        if (m_cid != 0)
            m_stream->UnregisterConnectionID(m_cid);
        if (cid != 0)
            m_stream->RegisterConnectionID(cid, this);
    } else if ((cid != 0 || m_cid != 0) && Log::GetLevel() <= Log::kError) {
        // Clearing an id that was never set (destruction) is not worth a line.
        Log::Print(Log::kError, "EndPoint::SetConnectionID: m_pStream is NULL, connection ID=%u", cid);
    }
    m_cid = cid;
}

void EndPoint::SetPrincipalID(uint32_t pid) {
    if (m_stream != nullptr) {
        if (m_pid != 0)
            m_stream->UnregisterPrincipalID(m_pid);
        if (pid != 0)
            m_stream->RegisterPrincipalID(pid, this);
    } else if ((pid != 0 || m_pid != 0) && Log::GetLevel() <= Log::kError) {
        Log::Print(Log::kError, "EndPoint::SetPrincipalID: m_pStream is NULL, principal ID=%u", pid);
    }
    m_pid = pid;
}

} // namespace Ostrel
