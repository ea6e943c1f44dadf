#pragma once
// The nine-state life cycle of the middleware's long-lived services: checked and traced
// transitions, a use count that delays termination while the component is in use, and
// waits for Ready and Terminated. A component takes no lock; its callers serialize
// (the core facade holds the core lock, the protocol layer the dispatch lock).

#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/result.h"
#include "ostrel/core/string.h"

#include <cstdint>

namespace Ostrel {

class SystemComponentGroup;

class SystemComponent : public RefCountedObject {
public:
    enum State : uint32_t {
        Uninitialized = 1,
        Initializing = 2,
        Ready = 4,
        ReadyInUse = 8,
        Terminating = 16,
        TerminatingInUse = 32,
        Terminated = 64,
        Faulty = 128,
        Unknown = 256,
    };
    static constexpr uint32_t kWaitTimeoutResult = 0x8001000B;
    static constexpr uint32_t kPollInterval = 10;

    // How the waits reach the core's scheduler; the core facade installs it. Without it
    // the waits poll.
    struct WaitDriver {
        virtual ~WaitDriver() = default;
        virtual bool SchedulerRunsOnItsOwnThreads() = 0;
        virtual bool CallerIsInsideServerCall() = 0;
        // Lets the scheduler run for at most the given milliseconds.
        virtual void Drive(uint32_t milliseconds) = 0;
    };
    static void SetWaitDriver(WaitDriver* driver);
    static WaitDriver* GetWaitDriver();

    explicit SystemComponent(const char* name);
    ~SystemComponent() override;

    static const char* GetStateName(uint32_t state);

    virtual const char* GetType() const { return "SystemComponent"; }
    virtual bool IsAKindOf(const char* type) const;
    virtual void Describe() {}
    virtual void TraceDetails(uint32_t) {}
    virtual void OnStateChange(uint32_t) {}
    virtual uint32_t BeforeInitialize() { return TestState(); }
    virtual uint32_t BeforeTerminate() { return TestState(); }
    virtual bool BeginInitialization() { return true; }
    virtual bool EndInitialization() { return true; }
    virtual bool BeginTermination() { return true; }
    virtual bool EndTermination() { return true; }
    virtual bool ValidTransition(uint32_t to) const;
    virtual bool IsReady() const { return m_state == Ready || m_state == ReadyInUse; }
    virtual uint32_t TestState() { return m_state; }
    virtual void Refresh() {}

    uint32_t Initialize();
    uint32_t Terminate();
    bool UseComponent(const char* user);
    void ReleaseComponent(const char* user);
    bool SetState(uint32_t state, bool force);
    uint32_t GetState() const { return m_state; }
    void TraceState(uint32_t flags, bool withDetails);
    Result WaitForReadyState(uint32_t timeout);
    Result WaitForTerminatedState(uint32_t timeout);

    const String& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    int32_t GetUseCount() const { return m_useCount; }
    SystemComponentGroup* GetParent() const { return m_parent; }
    void SetParent(SystemComponentGroup* parent) { m_parent = parent; }

    // Calls UseComponent when built and ReleaseComponent when destroyed, if the use succeeded.
    class ScopedUse {
    public:
        ScopedUse(SystemComponent& component, const char* user);
        ~ScopedUse();
        bool IsUsed() const { return m_used; }
        ScopedUse(const ScopedUse&) = delete;
        ScopedUse& operator=(const ScopedUse&) = delete;

    private:
        SystemComponent& m_component;
        const char* m_user;
        bool m_used;
    };

private:
    void MoveTo(uint32_t state);
    Result Wait(bool terminated, uint32_t timeout);

    String m_name;
    uint32_t m_state = Uninitialized;
    int32_t m_useCount = 0;
    SystemComponentGroup* m_parent = nullptr;
};

} // namespace Ostrel
