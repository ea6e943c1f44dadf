#include "ostrel/core/callcontext.h"

#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/core.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/spintest.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/systemerror.h"

namespace Ostrel {

namespace {

constexpr int kUnknownLine = 27;

Result CoreUnknown() { return Result(Result::kFailure, "Result", kUnknownLine); }

// Enters the current core's dispatch lock, if there is a core.
class DispatchLockScope {
public:
    DispatchLockScope() : m_lock(CallContext::GetDispatchLock()) {
        if (m_lock)
            m_lock->Enter();
    }
    ~DispatchLockScope() {
        if (m_lock)
            m_lock->Leave();
    }
    DispatchLockScope(const DispatchLockScope&) = delete;
    DispatchLockScope& operator=(const DispatchLockScope&) = delete;

private:
    MutexPrimitive* m_lock;
};

CallContextRegister* CurrentRegister() {
    Core* core = Core::GetCore();
    return core ? core->GetCallContextRegister() : nullptr;
}

bool IsFinal(uint32_t state) {
    return state == CallContext::CallSuccess || state == CallContext::CallFailure || state == CallContext::CallCancelled;
}

void TraceResult(const Result& result) {
    if (TraceLog::GetInstance()->HasAnyFlag(TraceLog::TRACE_ALWAYS))
        result.Trace(TraceLog::TRACE_ALWAYS);
}

} // namespace

MutexPrimitive* CallContext::GetDispatchLock() {
    Core* core = Core::GetCore();
    return core && core->GetScheduler() ? &core->GetScheduler()->GetDispatchLock() : nullptr;
}

CallContext::CallContext() : m_result(CoreUnknown()) {}

CallContext::~CallContext() {
    CancelForDestruction();
    DropCallbacks();
}

void CallContext::DropCallbacks() {
    // Callback objects never called are freed with the context.
    for (CallbackEntry& entry : m_callbacks)
        if (entry.function == &CallContext::CallObject || entry.function == &CallContext::CallObjectOnSuccess)
            delete reinterpret_cast<CallbackRoot*>(entry.argument);
    m_callbacks.clear();
}

void CallContext::CancelForDestruction() {
    if (Core::GetCore() == nullptr)
        return;
    DispatchLockScope hold;
    if (GetState() == CallInProgress) {
        // No callbacks of a context being destroyed may release it again.
        ClearFlag(kReleaseWhenDone);
        Cancel(CallCancelled);
    }
    if (m_id != 0)
        Unregister();
}

const char* CallContext::GetStateName(uint32_t state) {
    switch (state) {
    case Available: return "Available";
    case CallInProgress: return "CallInProgress";
    case CallSuccess: return "CallSuccess";
    case CallFailure: return "CallFailure";
    case CallCancelled: return "CallCancelled";
    default: return "InvalidState";
    }
}

bool CallContext::IsFinished() const { return IsFinal(GetState()); }

bool CallContext::ValidTransition(uint32_t to) const {
    switch (m_state) {
    case Available: return to == CallInProgress;
    case CallInProgress: return IsFinal(to);
    case CallSuccess:
    case CallFailure:
    case CallCancelled: return to == Available;
    default: return false;
    }
}

void CallContext::SetState(uint32_t state, const Result& result, bool withResult) {
    {
        DispatchLockScope hold;
        if (withResult && !IsFinal(state))
            TraceResult(result);
        if (state == CallInProgress && result.GetReturnCode() != Result::kFailure)
            TraceResult(result);
        if (state == Available)
            m_result = CoreUnknown();
        if (m_state == CallInProgress && m_id != 0)
            Unregister();
        OnStateChange(state, result, withResult);
        // The result first: a waiter that reads the final state without the lock sees it.
        if (withResult)
            m_result = result;
        __atomic_store_n(&m_state, state, __ATOMIC_RELEASE);
    }
    if (!IsFinal(state))
        return;
    for (CallbackEntry& entry : m_callbacks)
        entry.function(this, &entry.argument);
    OnEnd();
    if (TestFlag(kReleaseWhenDone))
        ReleaseRef();
}

void CallContext::SetStateFromResult(const Result& result) {
    SetState(result.IsSuccess() ? CallSuccess : CallFailure, result, true);
}

bool CallContext::Reset() {
    if (GetState() == CallInProgress) {
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kInvalidOperation, 0);
        return false;
    }
    if (GetState() != Available)
        SetState(Available);
    m_deadline = Time();
    DropCallbacks();
    return true;
}

bool CallContext::Begin() {
    DispatchLockScope hold;
    if (GetState() == CallInProgress)
        return false;
    if (IsFinished())
        Reset();
    SetState(CallInProgress);
    Register();
    return true;
}

bool CallContext::Cancel(uint32_t state) {
    DispatchLockScope hold;
    if (IsFinished())
        return true;
    TraceLog* log = TraceLog::GetInstance();
    if (TestFlag(kCancelNotAllowed)) {
        if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            log->Print("Cancellation not allowed for this call context.");
        return false;
    }
    if (!ValidTransition(state)) {
        if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            log->Print("Invalid transition from %s to %s", GetStateName(m_state), GetStateName(state));
        return false;
    }
    SetState(state);
    return true;
}

bool CallContext::Wait(uint32_t timeout) {
    if (GetState() != CallInProgress)
        return IsFinished();
    Core* core = Core::GetCore();
    Scheduler* scheduler = core ? core->GetScheduler() : nullptr;
    bool active = timeout != 0 && scheduler != nullptr && (!scheduler->HasThreads() || scheduler->IsDispatchingThread());
    if (active) {
        if (scheduler->IsDispatchingThread()) {
            SystemError::SignalError(__FILE__, __LINE__, SystemError::kInvalidWait, 0);
            return false;
        }
        SpinTest spin(10, timeout);
        spin.MakeRaising();
        do {
            if (Wait(0))
                return true;
            Scheduler::DispatchAll(spin.GetRemainingTime());
        } while (spin.Step("CallContext", 284, "(vResult=Wait(0))==false"));
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kTimeout, 0);
        return false;
    }
    SpinTest spin(10, timeout);
    spin.MakeRaising();
    while (GetState() == CallInProgress) {
        Scheduler::DispatchAll(spin.GetRemainingTime());
        if (GetState() != CallInProgress || !spin.Step("CallContext", 288, "GetState()==CallContext::CallInProgress"))
            break;
    }
    return IsFinished();
}

void CallContext::RegisterCallback(CallbackFunction function, uintptr_t argument, bool atEnd) {
    if (atEnd)
        m_callbacks.push_back({function, argument});
    else
        m_callbacks.push_front({function, argument});
}

void CallContext::CallObject(CallContext*, uintptr_t* argument) {
    auto* callback = reinterpret_cast<CallbackRoot*>(*argument);
    *argument = 0;
    if (callback) {
        callback->Call();
        delete callback;
    }
}

void CallContext::CallObjectOnSuccess(CallContext* context, uintptr_t* argument) {
    auto* callback = reinterpret_cast<CallbackRoot*>(*argument);
    *argument = 0;
    if (callback) {
        if (context->GetState() == CallSuccess)
            callback->Call();
        delete callback;
    }
}

void CallContext::RegisterCallback(CallbackRoot* callback, bool onlyOnSuccess, bool atEnd) {
    RegisterCallback(onlyOnSuccess ? &CallContext::CallObjectOnSuccess : &CallContext::CallObject,
                     reinterpret_cast<uintptr_t>(callback), atEnd);
}

void CallContext::Register() {
    if (CallContextRegister* reg = CurrentRegister())
        m_id = reg->Register(this);
}

void CallContext::Unregister() {
    if (CallContextRegister* reg = CurrentRegister())
        reg->Unregister(m_id);
    m_id = 0;
}

void CallContext::InsertUserValue(uint32_t index, uintptr_t value) {
    if (m_userValues.size() < size_t(index) + 1)
        m_userValues.resize(size_t(index) + 1, 0);
    m_userValues.insert(m_userValues.begin() + index, value);
}

uintptr_t CallContext::GetUserValue(uint32_t index) const { return index < m_userValues.size() ? m_userValues[index] : 0; }

void CallContext::Trace(uint32_t flags) const {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    log->Print("\tID = %u, State: %s.", m_id, GetStateName(m_state));
    log->Print("\tFlags: 0x%x", m_flags);
    log->Print("\tDependent connection: %llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_endpoint)));
    log->Print("\tDeadline:%llu", static_cast<unsigned long long>(m_deadline.GetValue()));
}

ProtocolCallContext::~ProtocolCallContext() { CancelForDestruction(); }

void ProtocolCallContext::OnStateChange(uint32_t state, const Result& result, bool withResult) {
    if (state == Available) {
        m_outputs.clear();
    } else if (state == CallFailure && withResult) {
        if (m_failureFlag)
            *m_failureFlag = false;
        if (m_failureResult)
            *m_failureResult = result;
        m_failureFlag = nullptr;
        m_failureResult = nullptr;
    }
}

} // namespace Ostrel
