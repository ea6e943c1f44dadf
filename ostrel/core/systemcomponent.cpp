#include "ostrel/core/systemcomponent.h"

#include "ostrel/core/log.h"
#include "ostrel/core/spintest.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/core/time.h"

#include <atomic>
#include <cstring>

namespace Ostrel {

namespace {
std::atomic<SystemComponent::WaitDriver*> s_componentWaitDriver{nullptr};
}

void SystemComponent::SetWaitDriver(WaitDriver* driver) { s_componentWaitDriver.store(driver, std::memory_order_release); }
SystemComponent::WaitDriver* SystemComponent::GetWaitDriver() { return s_componentWaitDriver.load(std::memory_order_acquire); }

SystemComponent::SystemComponent(const char* name) : m_name(name) {}

SystemComponent::~SystemComponent() { m_parent = nullptr; }

const char* SystemComponent::GetStateName(uint32_t state) {
    switch (state) {
    case Uninitialized: return "Uninitialized";
    case Initializing: return "Initializing";
    case Ready: return "Ready";
    case ReadyInUse: return "ReadyInUse";
    case Terminating: return "Terminating";
    case TerminatingInUse: return "TerminatingInUse";
    case Terminated: return "Terminated";
    case Faulty: return "Faulty";
    case Unknown: return "Unknown";
    default: return "Invalid";
    }
}

bool SystemComponent::IsAKindOf(const char* type) const { return type != nullptr && std::strcmp(type, "SystemComponent") == 0; }

bool SystemComponent::ValidTransition(uint32_t to) const {
    if (to == Faulty || to == Unknown)
        return true;
    switch (m_state) {
    case Uninitialized: return to == Initializing || to == Terminating;
    case Initializing: return to == Ready;
    case Ready: return to == ReadyInUse || to == Terminating;
    case ReadyInUse: return to == Ready || to == TerminatingInUse;
    case Terminating: return to == Terminated;
    case TerminatingInUse: return to == Terminating && m_useCount == 0;
    case Terminated: return to == Uninitialized || to == Initializing;
    case Faulty:
    case Unknown: return true;
    default: return false;
    }
}

void SystemComponent::MoveTo(uint32_t state) {
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(TraceLog::TRACE_SYSTEM_STATE))
        log->Print("%s %s: State transition from %s to %s", GetType(), m_name.CStr() ? m_name.CStr() : "",
                   GetStateName(m_state), GetStateName(state));
    OnStateChange(state);
    m_state = state;
}

bool SystemComponent::SetState(uint32_t state, bool force) {
    if (!force && !ValidTransition(state))
        return false;
    MoveTo(state);
    return true;
}

void SystemComponent::TraceState(uint32_t flags, bool withDetails) {
    TraceLog* log = TraceLog::GetInstance();
    if (!log->HasAnyFlag(flags))
        return;
    StringStream line;
    line << GetType() << " " << m_name << " is in state " << GetStateName(m_state) << ".  Use count = " << m_useCount;
    log->Print("%s", line.CStr());
    if (withDetails) {
        TraceLog::IndentScope indent(2);
        TraceDetails(flags);
    }
}

uint32_t SystemComponent::Initialize() {
    BeforeInitialize();
    bool (SystemComponent::*next)() = nullptr;
    switch (m_state) {
    case Uninitialized:
    case Terminated:
        if (ValidTransition(Initializing))
            MoveTo(Initializing);
        next = &SystemComponent::BeginInitialization;
        break;
    case Initializing: next = &SystemComponent::EndInitialization; break;
    case Ready:
    case ReadyInUse: return m_state;
    default: TraceState(TraceLog::TRACE_ALWAYS, true); return m_state;
    }
    if ((this->*next)() && ValidTransition(Ready))
        MoveTo(Ready);
    return m_state;
}

uint32_t SystemComponent::Terminate() {
    BeforeTerminate();
    bool (SystemComponent::*next)() = nullptr;
    switch (m_state) {
    case Uninitialized:
    case Initializing:
    case Ready:
    case Faulty:
    case Unknown:
        MoveTo(Terminating);
        next = &SystemComponent::BeginTermination;
        break;
    case ReadyInUse:
        if (ValidTransition(TerminatingInUse))
            MoveTo(TerminatingInUse);
        return m_state;
    case Terminating: next = &SystemComponent::EndTermination; break;
    case TerminatingInUse:
        if (m_useCount != 0)
            return m_state;
        if (ValidTransition(Terminating))
            MoveTo(Terminating);
        next = &SystemComponent::BeginTermination;
        break;
    case Terminated: return m_state;
    default: TraceState(TraceLog::TRACE_ALWAYS, true); return m_state;
    }
    if ((this->*next)() && ValidTransition(Terminated))
        MoveTo(Terminated);
    return m_state;
}

bool SystemComponent::UseComponent(const char* user) {
    if (!IsReady())
        return false;
    TraceLog* log = TraceLog::GetInstance();
    if (user != nullptr && log->HasAnyFlag(TraceLog::TRACE_SYSTEM_STATE))
        log->Print("%s %s is used by %s", GetType(), m_name.CStr() ? m_name.CStr() : "", user);
    if (m_state == Ready)
        MoveTo(ReadyInUse);
    ++m_useCount;
    return true;
}

void SystemComponent::ReleaseComponent(const char* user) {
    TraceLog* log = TraceLog::GetInstance();
    if (user != nullptr && log->HasAnyFlag(TraceLog::TRACE_SYSTEM_STATE))
        log->Print("%s %s has been released by %s", GetType(), m_name.CStr() ? m_name.CStr() : "", user);
    if (--m_useCount != 0)
        return;
    if (m_state == ReadyInUse)
        MoveTo(Ready);
    else if (ValidTransition(Terminating))
        MoveTo(Terminating);
}

Result SystemComponent::Wait(bool terminated, uint32_t timeout) {
    const uint32_t target = terminated ? Terminated : Ready;
    auto step1 = [&] {
        if (terminated)
            Terminate();
        else
            Refresh();
    };
    step1();
    WaitDriver* driver = GetWaitDriver();
    const bool poll = timeout == 0 || driver == nullptr ||
                      (driver->SchedulerRunsOnItsOwnThreads() && !driver->CallerIsInsideServerCall());
    if (poll) {
        SpinTest spin(kPollInterval, timeout);
        spin.MakeRaising();
        while (TestState() != target && spin.Step(__FILE__, __LINE__, terminated ? "Terminated" : "Ready")) {
        }
        return TestState() == target ? Result(Result::kSuccess) : Result(kWaitTimeoutResult);
    }
    if (driver->CallerIsInsideServerCall()) {
        SystemError::SignalError(__FILE__, __LINE__, SystemError::kInvalidWait, 0);
        return Result(kWaitTimeoutResult);
    }
    Time deadline = timeout == Time::kInfinite ? Time() : Time::FromNow(timeout);
    for (;;) {
        Result tried = Wait(terminated, 0);
        if (tried.IsSuccess())
            return tried;
        uint32_t left = Time::Until(deadline);
        if (left == 0) {
            SystemError::SignalError(__FILE__, __LINE__, SystemError::kTimeout, 0);
            return Result(kWaitTimeoutResult);
        }
        driver->Drive(left);
    }
}

Result SystemComponent::WaitForReadyState(uint32_t timeout) { return Wait(false, timeout); }
Result SystemComponent::WaitForTerminatedState(uint32_t timeout) { return Wait(true, timeout); }

SystemComponent::ScopedUse::ScopedUse(SystemComponent& component, const char* user)
    : m_component(component), m_user(user), m_used(component.UseComponent(user)) {}

SystemComponent::ScopedUse::~ScopedUse() {
    if (m_used)
        m_component.ReleaseComponent(m_user);
}

} // namespace Ostrel
