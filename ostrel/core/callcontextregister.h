#pragma once
// Keeps every call context in progress under an identifier (from 1, never reused within a
// core's life) so that a response finds its call, expired calls fail with Core Timeout,
// calls of a lost connection fail with Core OperationAborted, and calls still pending at
// teardown are cancelled. Runs its expiry check every 100 ms as a scheduler job. Changes
// happen under the scheduler's dispatch lock; the map has no lock of its own.

#include "ostrel/core/job.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/systemcomponent.h"

#include <cstdint>

namespace Ostrel {

class CallContext;
class EndPoint;
class Scheduler;

class CallContextRegister : public SystemComponent {
public:
    static constexpr uint32_t kExpiryPeriod = 100;
    using ExpiryJob = MethodCallJob<CallContextRegister, int, PeriodicJob>;

    explicit CallContextRegister(Scheduler* scheduler);
    ~CallContextRegister() override;

    const char* GetType() const override { return "CallContextRegister"; }
    bool IsAKindOf(const char* type) const override;
    bool BeginInitialization() override;
    bool BeginTermination() override;

    uint32_t Register(CallContext* context);
    void Unregister(uint32_t id);
    CallContext* Find(uint32_t id) const;
    void CheckExpiredCalls(int argument);
    void CancelCallsOfConnection(EndPoint* endpoint, uint32_t connection);
    size_t GetCount() const { return m_calls.size(); }
    ExpiryJob* GetExpiryJob() const { return m_expiryJob; }

private:
    CallContext* NextAfter(uint32_t& id) const;

    qMap<uint32_t, CallContext*> m_calls;
    uint32_t m_nextId = 1;
    ExpiryJob* m_expiryJob = nullptr;
    Scheduler* m_scheduler;
};

} // namespace Ostrel
