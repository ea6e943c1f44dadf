#include "ostrel/core/core.h"

#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/job.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/objectthread.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/stringstream.h"
#include "ostrel/core/systemcomponentgroup.h"
#include "ostrel/core/systemsetting.h"

#include <atomic>

namespace Ostrel {

namespace {

constexpr int kCoreLine = 136;
constexpr int kSchedulerLine = 85;
constexpr int kRegisterLine = 91;
constexpr int kComponentsLine = 92;
constexpr int kSecurityContextsLine = 94;

const char* const kTracesEnabled = "This platform has traces enabled.  Don't use it for shipping.";
const char* const kLogsEnabled = "This platform has logs enabled.  Don't use it for shipping.";

std::atomic<uint32_t> s_coreCount{0};
std::atomic<uint32_t> s_teardownTimeout{Core::kDefaultTeardownTimeout};
// Set while AcquireCore's guard holds the core lock around a creation.
bool s_guardedCreation = false;

// How waits of jobs and components reach the current core's scheduler.
class CoreWaitDriver : public Job::WaitDriver, public SystemComponent::WaitDriver {
public:
    bool SchedulerRunsOnWorkerThreads() override { return Threaded(); }
    bool CallerIsDispatching() override { return Dispatching(); }
    void DispatchAll(uint32_t milliseconds) override { Scheduler::DispatchAll(milliseconds); }
    bool SchedulerRunsOnItsOwnThreads() override { return Threaded(); }
    bool CallerIsInsideServerCall() override { return Dispatching(); }
    void Drive(uint32_t milliseconds) override { Scheduler::DispatchAll(milliseconds); }

private:
    static Scheduler* Current() {
        Core* core = Core::GetCore();
        return core ? core->GetScheduler() : nullptr;
    }
    static bool Threaded() {
        Scheduler* scheduler = Current();
        return scheduler && scheduler->HasThreads();
    }
    static bool Dispatching() {
        Scheduler* scheduler = Current();
        return scheduler && scheduler->IsDispatchingThread();
    }
};

CoreWaitDriver s_coreWaitDriver;

// Enters when locking is on at construction and leaves when it is on at destruction; the
// core's change of locking mode adds the one enter or leave that keeps it balanced.
class CoreLockGuard {
public:
    CoreLockGuard() { GetCoreLock().Enter(); }
    ~CoreLockGuard() { GetCoreLock().Leave(); }
    CoreLockGuard(const CoreLockGuard&) = delete;
    CoreLockGuard& operator=(const CoreLockGuard&) = delete;
};

void ListUnterminated(SystemComponent* component, StringStream& out) {
    if (component->GetState() != SystemComponent::Terminated)
        out << " " << component->GetName() << " (" << SystemComponent::GetStateName(component->GetState()) << ")";
    if (component->IsAKindOf("SystemComponentGroup"))
        for (SystemComponent* member : static_cast<SystemComponentGroup*>(component)->GetMembers())
            ListUnterminated(member, out);
}

} // namespace

Core::Core() : m_singleton(InstanceControlTable::kCore) {
    // The locking mode.
    if (Ostrel::GetThreadedScheduling() && !Ostrel::GetThreadSafety())
        SetThreadSafety(true);
    if (Ostrel::GetThreadSafety()) {
        bool wasOff = IsNoLockFlagSet();
        Ostrel::SetNoLockFlag(false);
        if (wasOff && s_guardedCreation)
            GetCoreLock().Enter();
    } else {
        if (!IsNoLockFlagSet() && s_guardedCreation)
            GetCoreLock().Leave();
        Ostrel::SetNoLockFlag(true);
    }
    {
        ScopedCS hold(GetCoreLock());
        s_coreCount.fetch_add(1, std::memory_order_relaxed);
    }
    m_singleton.SetObject(this);

    m_scheduler = new ("Core", kSchedulerLine) Scheduler(Scheduler::kDispatchLockNumber);
    Scheduler::SetCurrent(m_scheduler);
    Job::SetWaitDriver(&s_coreWaitDriver);
    SystemComponent::SetWaitDriver(&s_coreWaitDriver);
    if (Ostrel::GetThreadedScheduling() && m_scheduler != nullptr) {
        TraceLog* log = TraceLog::GetInstance();
        if (log->HasAnyFlag(TraceLog::TRACE_INIT))
            log->Print("Creating Facade: Starting the job scheduler");
        m_scheduler->StartThreads();
    }
    m_register = new ("Core", kRegisterLine) CallContextRegister(m_scheduler);
    m_components = new ("Core", kComponentsLine) SystemComponents();
    if (m_components != nullptr && m_register != nullptr)
        m_components->GetCoreGroup()->AddComponent(m_register);
    m_securityContexts = new ("Core", kSecurityContextsLine) SecurityContextVariable(SecurityContextList());
    if (m_scheduler != nullptr && m_components != nullptr) {
        ScopedCS hold(m_scheduler->GetDispatchLock());
        m_components->GetCoreGroup()->Initialize();
    }
    if (Log::GetLevel() <= Log::kNotice)
        Log::Print(Log::kNotice, "%s", kLogsEnabled);
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(TraceLog::TRACE_ALWAYS))
        log->Print("%s", kTracesEnabled);
}

Core::~Core() {
    if (m_components != nullptr) {
        {
            ScopedCS hold(m_scheduler->GetDispatchLock());
            m_components->GetCoreGroup()->Terminate();
        }
        // Bounded: a member that stays Faulty or Unknown keeps its group Terminating.
        m_components->Terminate();
        Result waited = m_components->WaitForTerminatedState(GetTeardownTimeout());
        if (!waited.IsSuccess() && Log::GetLevel() <= Log::kFatal) {
            StringStream names;
            ListUnterminated(m_components, names);
            Log::Print(Log::kFatal, "Core teardown: components that did not terminate:%s", names.CStr());
        }
        if (m_register != nullptr)
            m_components->GetCoreGroup()->RemoveComponent(m_register);
        m_register = nullptr;
    }
    Scheduler::SetCurrent(nullptr);
    delete m_scheduler;
    m_scheduler = nullptr;
    if (m_components != nullptr)
        m_components->ReleaseRef();
    m_components = nullptr;
    delete m_securityContexts;
    m_securityContexts = nullptr;
    {
        ScopedCS hold(GetCoreLock());
        s_coreCount.fetch_sub(1, std::memory_order_relaxed);
    }
    m_singleton.SetObject(nullptr);
}

void Core::AcquireCore() {
    CoreLockGuard guard;
    if (Core* core = GetCore()) {
        core->AcquireRef();
        return;
    }
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(TraceLog::TRACE_INIT))
        log->Print("Creating the core");
    s_guardedCreation = true;
    Core* created = new ("Core", kCoreLine) Core();
    s_guardedCreation = false;
    (void)created;
}

void Core::ReleaseCore() {
    ScopedCS guard(Ostrel::GetCoreLock());
    if (Core* core = GetCore())
        core->ReleaseRef();
}

Core* Core::GetCore() {
    InstanceControl* control =
        InstanceTable::GetInstanceControl(InstanceControlTable::kCore, InstanceTable::CurrentInstanceIndex());
    return control ? static_cast<Core*>(control->GetObject()) : nullptr;
}

uint32_t Core::GetCoreCount() { return s_coreCount.load(std::memory_order_relaxed); }
void Core::SetTeardownTimeout(uint32_t milliseconds) { s_teardownTimeout.store(milliseconds, std::memory_order_relaxed); }
uint32_t Core::GetTeardownTimeout() { return s_teardownTimeout.load(std::memory_order_relaxed); }
bool Core::GetThreadedScheduling() { return Ostrel::GetThreadedScheduling(); }
bool Core::GetThreadSafety() { return Ostrel::GetThreadSafety(); }
MutexPrimitive& Core::GetCoreLock() { return Ostrel::GetCoreLock(); }
void Core::SetNoLockFlag(bool on) { Ostrel::SetNoLockFlag(on); }
void Core::SetConnectionEncoding(uint32_t encoding) { SystemSetting::ConnectionEncoding().Set(encoding); }
void Core::SetDefaultThreadPriority(int32_t priority) { ObjectThreadRoot::SetDefaultPriority(priority); }
int32_t Core::GetDefaultThreadPriority() { return ObjectThreadRoot::GetDefaultPriority(); }
void Core::SetThreadStartHook(ObjectThreadRoot::ThreadStartHook hook) { ObjectThreadRoot::SetThreadStartHook(hook); }
void Core::SetExtraThreadValue(uintptr_t value) { ObjectThreadRoot::SetExtraThreadValue(value); }
uintptr_t Core::GetExtraThreadValue() { return ObjectThreadRoot::GetExtraThreadValue(); }

MutexPrimitive* GetDispatchLock() {
    Core* core = Core::GetCore();
    return core && core->GetScheduler() ? &core->GetScheduler()->GetDispatchLock() : nullptr;
}

void Core::PushSecurityContext(uint32_t principal, uint32_t connection, const char* name) {
    if (m_securityContexts == nullptr)
        return;
    SecurityContext context;
    context.principal = principal;
    context.connection = connection;
    context.name = name;
    m_securityContexts->Get().push_front(context);
}

void Core::PopSecurityContext() {
    if (m_securityContexts == nullptr)
        return;
    SecurityContextList& list = m_securityContexts->Get();
    if (!list.empty())
        list.pop_front();
}

uint32_t Core::GetCurrentPrincipal() {
    if (m_securityContexts == nullptr)
        return 0;
    const SecurityContextList& list = m_securityContexts->Get();
    return list.empty() ? 0 : list.front().principal;
}

uint32_t Core::GetCurrentConnection() {
    if (m_securityContexts == nullptr)
        return 0;
    const SecurityContextList& list = m_securityContexts->Get();
    return list.empty() ? 0 : list.front().connection;
}

String Core::GetCurrentContextName() {
    if (m_securityContexts == nullptr)
        return String();
    const SecurityContextList& list = m_securityContexts->Get();
    return list.empty() ? String() : list.front().name;
}

uint32_t GetCallerPid() {
    Core* core = Core::GetCore();
    return core ? core->GetCurrentPrincipal() : 0;
}

uint32_t GetCallerCid() {
    Core* core = Core::GetCore();
    return core ? core->GetCurrentConnection() : 0;
}

} // namespace Ostrel
