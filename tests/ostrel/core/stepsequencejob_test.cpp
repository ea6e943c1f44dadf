#include "ostrel/support.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/log.h"
#include "ostrel/core/operation.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/stepsequencejob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrel;

namespace {

struct StepGameCore {
    explicit StepGameCore(bool threaded = false) {
        SetThreadedScheduling(threaded);
        SetThreadSafety(true);
        Core::AcquireCore();
    }
    ~StepGameCore() {
        Core::ReleaseCore();
        SetThreadedScheduling(true);
    }
    Scheduler* scheduler() const { return Core::GetCore()->GetScheduler(); }
};

// A three-step login: start a call, wait for it, then finish.
struct LoginJob : StepSequenceJob {
    explicit LoginJob(CallContext* call) : StepSequenceJob("JobLogin"), call(call) {
        SetStep(&LoginJob::Connect, "JobLogin::Connect");
    }
    void Connect() {
        steps.push_back("Connect");
        call->Begin();
        WaitForCallContext(call, NewStep(&LoginJob::Login, "JobLogin::Login"));
        Suspend();
    }
    void Login() {
        steps.push_back(std::string("Login after ") + CallContext::GetStateName(call->GetState()));
        SetStep(&LoginJob::Finish, "JobLogin::Finish");
    }
    void Finish() {
        steps.push_back("Finish");
        MarkComplete();
    }
    CallContext* call;
    std::vector<std::string> steps;
};

// Completes the call 250 ms after it starts, driven by the frames' dispatches.
struct Completer : PeriodicJob {
    Completer(CallContext* call) : PeriodicJob("Completer"), call(call) { SetPeriod(250); }
    void Work() override {
        if (++runs == 2)
            CompleteCallSuccess(call);
    }
    CallContext* call;
    int runs = 0;
};

TEST(StepSequenceJob, LoginWaitsOnACallThatAPeriodicJobCompletes) {
    OstrelTest::ScriptedTime time(1000);
    OstrelTest::ScopedTimeProvider use(&time);
    StepGameCore game;
    auto* call = new CallContext();
    auto* login = new LoginJob(call);
    login->AcquireRef();
    auto* completer = new Completer(call);
    completer->AcquireRef();
    game.scheduler()->Queue(login);
    game.scheduler()->Queue(completer);

    int frames = 0;
    while (login->GetState() != Job::Complete && frames < 40) {
        DispatchPending(game.scheduler());
        if (frames == 0) {
            EXPECT_EQ(login->GetState(), Job::Suspended);
        }
        time.Advance(16);
        ++frames;
    }
    EXPECT_EQ(login->steps, (std::vector<std::string>{"Connect", "Login after CallSuccess", "Finish"}));
    EXPECT_EQ(login->GetStepExecutionCount(), 3u);
    EXPECT_EQ(completer->runs, 2);
    EXPECT_EQ(frames, 17); // 250 ms at 16 ms a frame
    EXPECT_EQ(login->GetRefCount(), 1u);
    completer->ReleaseRef();
    login->ReleaseRef();
    call->ReleaseRef();
}

struct Retrying : StepSequenceJob {
    Retrying() : StepSequenceJob("Retrying") { SetStep(&Retrying::Again, "Retrying::Again"); }
    void Again() {
        if (++runs < 3)
            Wait(0);
        else
            MarkComplete();
    }
    int runs = 0;
};

TEST(StepSequenceJob, WaitZeroRerunsAtTheNextDispatchAndFirstRunIsTraced) {
    StepGameCore game;
    auto* job = new Retrying();
    job->AcquireRef();
    job->SetTraceFlags(TraceLog::TRACE_ALWAYS);
    OstrelTest::Capture().Take();
    game.scheduler()->Queue(job);
    game.scheduler()->Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(job->runs, 1);
    auto lines = OstrelTest::Capture().Take();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Job Retrying"), std::string::npos);
    EXPECT_NE(lines[3].find("\tCurrent step: Retrying::Again (step execution count = 0)"), std::string::npos);
    game.scheduler()->Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(job->runs, 2);
    game.scheduler()->Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(job->runs, 3);
    EXPECT_EQ(job->GetState(), Job::Complete);
    EXPECT_EQ(job->GetStepExecutionCount(), 3u);
    job->ReleaseRef();
}

TEST(StepSequenceJob, CancelledContextResumesWithTheGivenStepAndDroppedCallbacksLetGo) {
    StepGameCore game;
    auto* call = new CallContext();
    auto* login = new LoginJob(call);
    login->AcquireRef();
    game.scheduler()->Queue(login);
    game.scheduler()->Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(login->GetRefCount(), 3u); // test, scheduler, callback
    EXPECT_TRUE(call->Cancel());
    EXPECT_STREQ(login->GetCurrentStep().name, "JobLogin::Login");
    game.scheduler()->Dispatch(Time::kInfinite, 0);
    EXPECT_EQ(login->steps, (std::vector<std::string>{"Connect", "Login after CallCancelled", "Finish"}));
    login->ReleaseRef();
    call->ReleaseRef();

    // A callback that never runs still releases the job when its context goes.
    auto* job = new Retrying();
    auto* other = new CallContext();
    job->WaitForCallContext(other, StepSequenceJob::NewStep(&Retrying::Again, "x"));
    EXPECT_EQ(job->GetRefCount(), 2u);
    other->ReleaseRef();
    EXPECT_EQ(job->GetRefCount(), 1u);
    job->ReleaseRef();
}

struct TestOperation : Operation {
    uint32_t GetType() const override { return 19; }
    const char* GetClassName() const override { return "Test"; }
    void Describe() override {}
    void Trace(uint32_t event, uint32_t flags) override {
        if (TraceLog::GetInstance()->HasAnyFlag(flags))
            TraceLog::GetInstance()->Print("TestOperation: %s", GetEventName(event));
    }
};

TEST(Operation, EventsAreTracedOnlyWithTheirFlag) {
    EXPECT_STREQ(Operation::GetEventName(5), "invalid event");
    EXPECT_STREQ(Operation::GetEventName(2), "approved operation");
    TestOperation operation;
    EXPECT_EQ(operation.GetId(), 19u);
    OstrelTest::Capture().Take();
    operation.Signal(Operation::kBegin);
    EXPECT_TRUE(OstrelTest::Capture().Take().empty());
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | TraceLog::TRACE_OPERATION);
    operation.Signal(Operation::kEnd);
    operation.CustomTrace(TraceLog::TRACE_ALWAYS);
    TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS);
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("TestOperation: end operation"), std::string::npos);
    EXPECT_NE(lines[1].find("TestOperation: custom trace"), std::string::npos);
}

} // namespace
