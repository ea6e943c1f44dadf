#pragma once
// The heart of one middleware instance, reached as the instance's kind-3 singleton: it owns
// the scheduler, the call-context register (through the "Core" component group), the root
// of the component tree and the per-thread stacks of security contexts. Services acquire it
// (creating it on first use) and release it; the last release destroys it.
//
// The core fixes, once at each creation, whether the scheduler runs on a worker thread and
// whether the middleware locks at all. Lock order for all of the middleware:
//   core lock (2) -> the scheduler's dispatch lock (8) -> its queue lock (16).
// The dispatch lock is the one re-entrant lock also known as the call-context lock, the
// instance system lock and the global lock. The reference-count lock (0) and the registry,
// thread-variable and memory-manager locks are leaves that take nothing further.

#include "ostrel/core/instancecontrol.h"
#include "ostrel/core/objectthread.h"
#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/securitycontext.h"

#include <cstdint>

namespace Ostrel {

class CallContextRegister;
class MutexPrimitive;
class Scheduler;
class SystemComponents;

class Core : public RefCountedObject {
public:
    static constexpr uint32_t kDefaultTeardownTimeout = 10000;

    Core();
    ~Core() override;

    // Under the core lock: a reference on the current instance's core, creating it when
    // there is none (the new core's own reference is the caller's).
    static void AcquireCore();
    // Nothing when no core exists.
    static void ReleaseCore();
    // The current instance's core, or none.
    static Core* GetCore();
    static uint32_t GetCoreCount();

    // How long the last release waits for the components to terminate before it logs the
    // ones that did not and goes on with the teardown.
    static void SetTeardownTimeout(uint32_t milliseconds);
    static uint32_t GetTeardownTimeout();

    static bool GetThreadedScheduling();
    static bool GetThreadSafety();
    static MutexPrimitive& GetCoreLock();
    static void SetNoLockFlag(bool on);
    // Forwarders: 1 puts UTF-8 on the wire; the object threads' default priority, start
    // hook and extra value.
    static void SetConnectionEncoding(uint32_t encoding);
    static void SetDefaultThreadPriority(int32_t priority);
    static int32_t GetDefaultThreadPriority();
    static void SetThreadStartHook(ObjectThreadRoot::ThreadStartHook hook);
    static void SetExtraThreadValue(uintptr_t value);
    static uintptr_t GetExtraThreadValue();

    Scheduler* GetScheduler() const { return m_scheduler; }
    CallContextRegister* GetCallContextRegister() const { return m_register; }
    SystemComponents* GetSystemComponents() const { return m_components; }

    void PushSecurityContext(uint32_t principal, uint32_t connection, const char* name);
    // Nothing on an empty stack.
    void PopSecurityContext();
    uint32_t GetCurrentPrincipal();
    uint32_t GetCurrentConnection();
    String GetCurrentContextName();
    SecurityContextVariable* GetSecurityContexts() const { return m_securityContexts; }

private:
    Scheduler* m_scheduler = nullptr;
    CallContextRegister* m_register = nullptr;
    SystemComponents* m_components = nullptr;
    SecurityContextVariable* m_securityContexts = nullptr;
    PseudoSingleton m_singleton;
};

// The dispatch lock of the current core's scheduler, or none without a core.
MutexPrimitive* GetDispatchLock();

} // namespace Ostrel
