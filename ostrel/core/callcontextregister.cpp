#include "ostrel/core/callcontextregister.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/log.h"
#include "ostrel/core/scheduler.h"

#include <cstring>

namespace Ostrel {

namespace {
constexpr int kJobLine = 74;
constexpr int kTeardownLine = 20;
constexpr int kResultLine = 27;
} // namespace

CallContextRegister::CallContextRegister(Scheduler* scheduler)
    : SystemComponent("CallContextRegister"), m_scheduler(scheduler) {}

CallContextRegister::~CallContextRegister() {
    if (!m_calls.empty() && Log::GetLevel() <= Log::kError)
        Log::Print(Log::kError, "Canceling pending calls on teardown.");
    for (uint32_t id = 0; CallContext* context = NextAfter(id);) {
        context->Trace(TraceLog::TRACE_ALWAYS);
        context->SetState(CallContext::CallCancelled, Result(Result::kFailure, "Result", kTeardownLine), true);
    }
    m_calls.clear();
    if (m_expiryJob != nullptr) {
        if (m_scheduler == nullptr || !m_scheduler->DeleteJob(m_expiryJob))
            m_expiryJob->SetState(Job::Complete);
        m_expiryJob->ReleaseRef();
        m_expiryJob = nullptr;
    }
}

bool CallContextRegister::IsAKindOf(const char* type) const {
    return type != nullptr && (std::strcmp(type, "CallContextRegister") == 0 || std::strcmp(type, "SystemComponent") == 0);
}

bool CallContextRegister::BeginInitialization() {
    m_expiryJob = new ("CallContextRegister", kJobLine)
        ExpiryJob("CallContextRegister::CheckExpiredCalls", this, &CallContextRegister::CheckExpiredCalls, 0);
    if (m_expiryJob == nullptr)
        return true;
    m_expiryJob->SetPeriod(kExpiryPeriod);
    m_expiryJob->AcquireRef();
    if (m_scheduler != nullptr)
        m_scheduler->Queue(m_expiryJob);
    else
        m_expiryJob->ReleaseRef();
    return true;
}

bool CallContextRegister::BeginTermination() {
    if (m_expiryJob == nullptr)
        return true;
    if (m_scheduler == nullptr || !m_scheduler->DeleteJob(m_expiryJob)) {
        m_expiryJob->Trace(TraceLog::TRACE_ALWAYS);
        m_expiryJob->SetState(Job::Complete);
    }
    m_expiryJob->ReleaseRef();
    m_expiryJob = nullptr;
    return true;
}

uint32_t CallContextRegister::Register(CallContext* context) {
    uint32_t id = m_nextId++;
    m_calls[id] = context;
    return id;
}

// The walks step by identifier, so a callback that ends or destroys other calls never
// leaves them on a stale entry.
CallContext* CallContextRegister::NextAfter(uint32_t& id) const {
    auto it = m_calls.upper_bound(id);
    if (it == m_calls.end())
        return nullptr;
    id = it->first;
    return it->second;
}

void CallContextRegister::Unregister(uint32_t id) { m_calls.erase(id); }

CallContext* CallContextRegister::Find(uint32_t id) const {
    auto it = m_calls.find(id);
    return it == m_calls.end() ? nullptr : it->second;
}

void CallContextRegister::CheckExpiredCalls(int) {
    Time now;
    Time::GetTime(now);
    for (uint32_t id = 0; CallContext* context = NextAfter(id);) {
        uint64_t deadline = context->GetDeadline().GetValue();
        if (context->GetState() == CallContext::CallInProgress && deadline != 0 && deadline < now.GetValue())
            context->SetStateFailure(Result(CallContext::kCoreTimeout, "Result", kResultLine));
    }
}

void CallContextRegister::CancelCallsOfConnection(EndPoint* endpoint, uint32_t connection) {
    for (uint32_t id = 0; CallContext* context = NextAfter(id);) {
        // A context without an endpoint does not depend on "no endpoint".
        bool matches = context->GetState() == CallContext::CallInProgress &&
                       ((endpoint != nullptr && context->GetDependentEndPoint() == endpoint) ||
                        (connection != 0 && context->GetDependentConnectionId() == connection));
        if (matches)
            context->SetStateFailure(Result(CallContext::kCoreOperationAborted, "Result", kResultLine));
    }
}

} // namespace Ostrel
