#include "ostrel/core/stepsequencejob.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/core.h"
#include "ostrel/core/log.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/systemcomponent.h"
#include "ostrel/transport/stacktracer.h"

namespace Ostrel {

namespace {
constexpr int kCallbackLine = 56;
constexpr int kStepLine = 60;
constexpr uint32_t kComponentRetry = 50;


bool SchedulerLogsJobs() {
    Core* core = Core::GetCore();
    return core && core->GetScheduler() && core->GetScheduler()->GetLogJobs();
}
// Resumes its job once; when dropped uncalled (the context was reset or destroyed first)
// it still frees its step and lets go of the job.
class StepCallback : public Callback<StepSequenceJob, StepSequenceJob::Step*> {
public:
    StepCallback(StepSequenceJob* job, StepSequenceJob::Step* step)
        : Callback(job, &StepSequenceJob::OnCallDone, step), m_job(job), m_step(step) {}
    ~StepCallback() override {
        if (m_called)
            return;
        if (m_step != nullptr) {
            m_step->~Step();
            MemoryManager::Free(m_step);
        }
        m_job->ReleaseRef();
    }

protected:
    bool Invoke() override {
        m_called = true;
        return Callback::Invoke();
    }

private:
    StepSequenceJob* m_job;
    StepSequenceJob::Step* m_step;
    bool m_called = false;
};

} // namespace

StepSequenceJob::StepSequenceJob(const char* name) : Job(name) {}

StepSequenceJob::Step* StepSequenceJob::NewStep(const Step& step) {
    void* p = MemoryManager::AllocateTagged(sizeof(Step), "StepSequenceJob", kStepLine);
    return p ? new (p) Step(step) : nullptr;
}

void StepSequenceJob::SetStep(const Step& step) {
    m_stepStart = Time::Now();
    m_step = step;
}

void StepSequenceJob::Work() {
    if (GetExecutionCount() == 0)
        Trace(m_traceFlags);
    do {
        PreStep();
        if (GetState() == Running) {
            if (SchedulerLogsJobs())
                StackTracer::RecordActivity(ToString().CStr());
            if (m_step.method != nullptr)
                (this->*m_step.method)();
            else
                MarkComplete(); // no step: nothing more to do
            ++m_stepCount;
        }
        Trace(m_traceFlags);
    } while (GetState() == Running);
}

String StepSequenceJob::ToString() const {
    String text = Job::ToString();
    String step;
    step.Format("\tCurrent step: %s (step execution count = %u)", m_step.name ? m_step.name : "", m_stepCount);
    return text + step;
}

void StepSequenceJob::Trace(uint32_t flags) const {
    Job::Trace(flags);
    TraceLog* log = TraceLog::GetInstance();
    if (log->HasAnyFlag(flags))
        log->Print("\tCurrent step: %s (step execution count = %u)", m_step.name ? m_step.name : "", m_stepCount);
}

CallbackRoot* StepSequenceJob::CreateStepCallback(Step* step) {
    AcquireRef();
    return new ("StepSequenceJob", kCallbackLine) StepCallback(this, step);
}

void StepSequenceJob::WaitForCallContext(CallContext* context, Step* step) {
    context->RegisterCallback(CreateStepCallback(step), false, true);
}

bool StepSequenceJob::OnCallDone(Step* step) {
    MakeReady();
    if (step != nullptr) {
        SetStep(*step);
        step->~Step();
        MemoryManager::Free(step);
    }
    ReleaseRef();
    return true;
}

void StepSequenceJob::TerminateComponentThenStep(SystemComponent* component, const Step& step) {
    if (component->Terminate() != SystemComponent::Terminated)
        Wait(kComponentRetry);
    else
        SetStep(step);
}

} // namespace Ostrel
