#include "ostrel/transport/jobgetpublicurl.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/core.h"
#include "ostrel/core/result.h"
#include "ostrel/core/scopeddispatchlock.h"
#include "ostrel/transport/nattraversalengine.h"

namespace Ostrel {

namespace {

CallContext* FindPublicURLCall(uint32_t callId) {
    Core* core = Core::GetCore();
    CallContextRegister* calls = core != nullptr ? core->GetCallContextRegister() : nullptr;
    return calls != nullptr ? calls->Find(callId) : nullptr;
}

} // namespace

JobGetPublicURL::JobGetPublicURL(uint32_t callId, NATTraversalEngine* engine)
    : Job("JobGetPublicURL"), m_callId(callId), m_engine(engine) {}

JobGetPublicURL::~JobGetPublicURL() {
    if (m_engine != nullptr)
        m_engine->ClearPendingJob(this);
}

void JobGetPublicURL::EchoReceived() {
    ScopedDispatchLock hold;
    if (FindPublicURLCall(m_callId) != nullptr)
        m_done.store(true, std::memory_order_release);
}

void JobGetPublicURL::Work() {
    CallContext* context = nullptr;
    {
        ScopedDispatchLock hold;
        context = FindPublicURLCall(m_callId);
    }
    if (context == nullptr) {
        MarkComplete();
        return;
    }
    if (IsDone()) {
        context->SetStateSuccess(Result(Result::kSuccess));
        MarkComplete();
        return;
    }
    if (m_attempts < kMaxAttempts) {
        ++m_attempts;
        if (m_engine != nullptr)
            m_engine->SendEcho();
        Wait(kAttemptPeriod);
        return;
    }
    context->SetStateFailure(Result(kOperationAborted));
    MarkComplete();
}

} // namespace Ostrel
