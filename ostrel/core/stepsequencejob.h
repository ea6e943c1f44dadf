#pragma once
// A job whose work is a sequence of steps, each a member function of the job. The current
// step runs each time the scheduler executes the job, and steps keep running while they
// leave the job Running: a step sets the next step and returns (it runs at once), waits
// (Wait), suspends until a call context ends (WaitForCallContext), or completes the job.
// A step that changes nothing runs again at once.

#include "ostrel/core/callback.h"
#include "ostrel/core/job.h"
#include "ostrel/core/time.h"

#include <cstdint>

namespace Ostrel {

class CallContext;
class SystemComponent;

class StepSequenceJob : public Job {
public:
    struct Step {
        using Method = void (StepSequenceJob::*)();
        Method method = nullptr;
        const char* name = nullptr;
    };

    explicit StepSequenceJob(const char* name);

    // Binds a step of a derived job.
    template <typename Derived>
    static Step MakeStep(void (Derived::*method)(), const char* name) {
        return Step{static_cast<Step::Method>(method), name};
    }
    // A heap copy for WaitForCallContext and CreateStepCallback; the callback frees it.
    static Step* NewStep(const Step& step);
    template <typename Derived>
    static Step* NewStep(void (Derived::*method)(), const char* name) {
        return NewStep(MakeStep(method, name));
    }

    void Work() override;
    void Log(const char*) override {}
    String ToString() const override;
    void Trace(uint32_t flags) const override;
    virtual void PreStep() {}

    void SetStep(const Step& step);
    template <typename Derived>
    void SetStep(void (Derived::*method)(), const char* name) {
        SetStep(MakeStep(method, name));
    }
    const Step& GetCurrentStep() const { return m_step; }
    const Time& GetStepStartTime() const { return m_stepStart; }
    uint32_t GetStepExecutionCount() const { return m_stepCount; }
    void SetTraceFlags(uint32_t flags) { m_traceFlags = flags; }

    // Resumes the job with step when the context ends in any final state; the step
    // normally suspends the job before it returns. Takes ownership of step.
    void WaitForCallContext(CallContext* context, Step* step);
    CallbackRoot* CreateStepCallback(Step* step);
    void TerminateComponentThenStep(SystemComponent* component, const Step& step);

    // The handler of a call context's end: makes the job Ready with the new step.
    bool OnCallDone(Step* step);

private:
    Time m_stepStart;
    uint32_t m_stepCount = 0;
    Step m_step;
    uint32_t m_traceFlags = 0;
};

} // namespace Ostrel
