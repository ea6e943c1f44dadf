#include "ostrel/core/job.h"

#include "ostrel/core/log.h"
#include "ostrel/core/spintest.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/transport/stacktracer.h"

#include <atomic>

namespace Ostrel {

namespace {
std::atomic<Job::WaitDriver*> s_jobWaitDriver{nullptr};

// Allowed targets of each state, one bit per state.
constexpr uint32_t Bit(uint32_t state) { return 1u << state; }
constexpr uint32_t kAllowed[] = {
    Bit(Job::Waiting) | Bit(Job::Suspended) | Bit(Job::Ready),                                    // Initial
    Bit(Job::Waiting) | Bit(Job::Ready) | Bit(Job::Complete),                                     // Waiting
    Bit(Job::Ready) | Bit(Job::Complete),                                                         // Suspended
    Bit(Job::Ready) | Bit(Job::Running) | Bit(Job::Complete),                                     // Ready
    Bit(Job::Waiting) | Bit(Job::Suspended) | Bit(Job::Ready) | Bit(Job::Complete),               // Running
    Bit(Job::Initial),                                                                            // Complete
};
} // namespace

void Job::SetWaitDriver(WaitDriver* driver) { s_jobWaitDriver.store(driver, std::memory_order_release); }
Job::WaitDriver* Job::GetWaitDriver() { return s_jobWaitDriver.load(std::memory_order_acquire); }

Job::Job(const char* name) : m_name(name) {}
Job::~Job() = default;

const char* Job::GetStateName(uint32_t state) {
    switch (state) {
    case Initial: return "Initial";
    case Waiting: return "Waiting";
    case Suspended: return "Suspended";
    case Ready: return "Ready";
    case Running: return "Running";
    case Complete: return "Complete";
    default: return "Unknown";
    }
}

void Job::Move(uint32_t state, bool accepted) {
    uint32_t old = m_state;
    if (!accepted) {
        TraceLog* log = TraceLog::GetInstance();
        if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
            log->Print("Illegal transition from %s to %s", GetStateName(old), GetStateName(state));
    }
    __atomic_store_n(&m_state, state, __ATOMIC_RELEASE);
    if (state == Complete && m_callback != nullptr)
        m_callback(this, &m_context);
}

void Job::SetState(uint32_t state) {
    bool accepted = m_state <= Complete && (kAllowed[m_state] & Bit(state & 31)) != 0 && state <= Complete;
    Move(state, accepted);
}

void Job::Wait(uint32_t delay) {
    m_waitDelay = delay;
    Move(Waiting, m_state == Initial || m_state == Waiting || m_state == Running);
}

void Job::Suspend() { Move(Suspended, m_state == Initial || m_state == Running); }

void Job::MakeReady() {
    Move(Ready, m_state == Initial || m_state == Waiting || m_state == Suspended || m_state == Ready || m_state == Running);
}

void Job::Run() { Move(Running, m_state == Ready); }

void Job::MarkComplete() {
    Move(Complete, m_state == Waiting || m_state == Suspended || m_state == Ready || m_state == Running);
}

void Job::Reset() { Move(Initial, m_state == Complete); }

void Job::SetCompletionCallback(CompletionCallback callback, uintptr_t context) {
    m_callback = callback;
    m_context = context;
}

void Job::CallObject(Job*, uintptr_t* context) {
    auto* callback = reinterpret_cast<CallbackRoot*>(*context);
    *context = 0;
    if (callback != nullptr) {
        callback->Call();
        delete callback;
    }
}

void Job::SetCompletionCallback(CallbackRoot* callback) {
    SetCompletionCallback(&Job::CallObject, reinterpret_cast<uintptr_t>(callback));
}

void Job::Log(const char* supplement) {
    String text = ToString();
    if (supplement != nullptr)
        text = text + ", suppl=" + supplement;
    StackTracer::RecordActivity(text.CStr());
}

String Job::ToString() const {
    String text;
    text.Format("Job %s\tState %s\tExecution count: %u", m_name.CStr() ? m_name.CStr() : "", GetStateName(m_state),
                m_executionCount);
    return text;
}

void Job::Trace(uint32_t flags) const {
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(flags))
        log->Print("Job %s", m_name.CStr() ? m_name.CStr() : "");
    if (log->HasAnyFlag(flags))
        log->Print("\tState %s", GetStateName(m_state));
    if (log->HasAnyFlag(flags))
        log->Print("\tExecution count: %u", m_executionCount);
}

void Job::Execute(const Time& deadline) {
    m_runDeadline = deadline;
    ExecuteJob();
    if (m_state == Running)
        OnExecuted();
    ++m_executionCount;
}

bool Job::WaitForCompletion(uint32_t timeout) {
    WaitDriver* driver = GetWaitDriver();
    if (timeout == 0 || driver == nullptr || (driver->SchedulerRunsOnWorkerThreads() && !driver->CallerIsDispatching())) {
        SpinTest spin(10, timeout);
        spin.MakeRaising();
        while (GetState() != Complete && spin.Step("Job", 113, "GetState()!=Complete")) {
        }
        return GetState() == Complete;
    }
    if (driver->CallerIsDispatching()) {
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kInvalidWait, 0);
        return false;
    }
    SpinTest spin(10, timeout);
    spin.MakeRaising();
    do {
        if (WaitForCompletion(0))
            return true;
        driver->DispatchAll(spin.GetRemainingTime());
    } while (spin.Step("Job", 109, "(vResult=WaitForCompletion(0))==false"));
    SystemError::SignalError(__FILE__, __LINE__, SystemError::kTimeout, 0);
    return false;
}

PeriodicJob::PeriodicJob(const char* name) : Job(name) { Wait(0); }

void PeriodicJob::Trace(uint32_t flags) const {
    Job::Trace(flags);
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(flags))
        log->Print("Period: %u ms", m_period);
}

void PeriodicJob::OnExecuted() {
    if (m_period < 1)
        SetState(Complete);
    else
        Wait(m_period);
}

} // namespace Ostrel
