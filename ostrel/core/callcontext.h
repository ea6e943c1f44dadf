#pragma once
// Follows one asynchronous operation, above all one remote method call: Available, then
// CallInProgress while it is registered with the core's call-context register, ending in
// CallSuccess, CallFailure or CallCancelled with a Result. Callers wait on it or register
// callbacks that run when it ends. State changes take the scheduler's dispatch lock;
// callbacks run after it is released.

#include "ostrel/core/callback.h"
#include "ostrel/core/qallocator.h"
#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/result.h"
#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class EndPoint;
class MutexPrimitive;

class CallContext : public RefCountedObject {
public:
    enum State : uint32_t { Available = 0, CallInProgress = 1, CallSuccess = 2, CallFailure = 3, CallCancelled = 4 };
    enum Flags : uint32_t { kCancelNotAllowed = 1, kReleaseWhenDone = 2 };
    using CallbackFunction = void (*)(CallContext* context, uintptr_t* argument);
    static constexpr uint32_t kCoreTimeout = 0x8001000B;
    static constexpr uint32_t kCoreOperationAborted = 0x80010004;

    CallContext();
    ~CallContext() override;

    static const char* GetStateName(uint32_t state);

    virtual bool FlagQuery() const { return !((m_flags & 8) != 0 && (m_flags & 4) == 0); }
    virtual void OnStateChange(uint32_t, const Result&, bool) {}
    virtual void OnEnd() {}

    void SetFlag(uint32_t bits) { m_flags |= bits; }
    void ClearFlag(uint32_t bits) { m_flags &= ~bits; }
    bool TestFlag(uint32_t bits) const { return (m_flags & bits) == bits; }
    uint32_t GetState() const { return __atomic_load_n(&m_state, __ATOMIC_ACQUIRE); }
    const Result& GetResult() const { return m_result; }
    bool IsFinished() const;

    void SetState(uint32_t state, const Result& result, bool withResult);
    void SetState(uint32_t state) { SetState(state, Result(Result::kFailure), false); }
    void SetStateSuccess(const Result& result) { SetState(CallSuccess, result, true); }
    void SetStateFailure(const Result& result) { SetState(CallFailure, result, true); }
    void SetStateFromResult(const Result& result);
    bool Reset();
    bool Begin();
    bool Cancel(uint32_t state = CallCancelled);
    bool Wait(uint32_t timeout);

    void RegisterCallback(CallbackFunction function, uintptr_t argument, bool atEnd = true);
    // The context deletes the object after calling it (only on success when asked).
    void RegisterCallback(CallbackRoot* callback, bool onlyOnSuccess, bool atEnd = true);
    size_t GetCallbackCount() const { return m_callbacks.size(); }

    void SetDependentConnection(EndPoint* endpoint, uint32_t connection) {
        m_endpoint = endpoint;
        m_connection = connection;
    }
    EndPoint* GetDependentEndPoint() const { return m_endpoint; }
    uint32_t GetDependentConnectionId() const { return m_connection; }
    void SetDeadline(const Time& deadline) { m_deadline = deadline; }
    const Time& GetDeadline() const { return m_deadline; }
    uint32_t GetId() const { return m_id; }

    void Register();
    void Unregister();

    void InsertUserValue(uint32_t index, uintptr_t value);
    // 0 beyond the array.
    uintptr_t GetUserValue(uint32_t index) const;

    void Trace(uint32_t flags) const;

    // The dispatch lock of the current core's scheduler; none without a core.
    static MutexPrimitive* GetDispatchLock();

protected:
    // Under the dispatch lock: a context still in progress is cancelled, a registered one removed.
    void CancelForDestruction();

private:
    friend class CallContextRegister;
    struct CallbackEntry {
        CallbackFunction function;
        uintptr_t argument;
    };
    static void CallObject(CallContext* context, uintptr_t* argument);
    static void CallObjectOnSuccess(CallContext* context, uintptr_t* argument);
    bool ValidTransition(uint32_t to) const;
    void DropCallbacks();

    uint32_t m_flags = 0;
    uint32_t m_state = Available;
    qList<CallbackEntry> m_callbacks;
    qVector<uintptr_t> m_userValues;
    Result m_result;
    uint32_t m_id = 0;
    EndPoint* m_endpoint = nullptr;
    uint32_t m_connection = 0;
    Time m_deadline;
};

// The call context of a remote method call: also where its results are to be written.
class ProtocolCallContext : public CallContext {
public:
    ProtocolCallContext() = default;
    ~ProtocolCallContext() override;

    // Begins the call of a method of a protocol; a response is accepted only for these.
    using CallContext::Begin;
    bool Begin(uint8_t protocolId, uint32_t methodId) {
        m_protocolId = protocolId;
        m_methodId = methodId;
        return Begin();
    }
    uint8_t GetProtocolId() const { return m_protocolId; }
    uint32_t GetMethodId() const { return m_methodId; }

    void OnStateChange(uint32_t state, const Result& result, bool withResult) override;
    void AddOutputParameter(void* where) { m_outputs.push_back(where); }
    void ClearOutputParameters() { m_outputs.clear(); }
    void* GetOutputParameter(uint32_t index) const { return index < m_outputs.size() ? m_outputs[index] : nullptr; }
    size_t GetOutputParameterCount() const { return m_outputs.size(); }
    void SetFlagToClearOnFailure(bool* flag) { m_failureFlag = flag; }
    void SetResultOnFailure(Result* result) { m_failureResult = result; }

private:
    qVector<void*> m_outputs;
    bool* m_failureFlag = nullptr;
    Result* m_failureResult = nullptr;
    uint8_t m_protocolId = 0;
    uint32_t m_methodId = 0;
};

// The back-end clients' success completion: CallSuccess with 0x00010001, callbacks run.
inline void CompleteCallSuccess(CallContext* context) { context->SetStateSuccess(Result(Result::kSuccess)); }

} // namespace Ostrel
