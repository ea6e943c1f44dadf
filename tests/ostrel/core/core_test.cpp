#include "ostrel/support.h"

#include "ostrel/core/callcontext.h"
#include "ostrel/core/callcontextregister.h"
#include "ostrel/core/core.h"
#include "ostrel/core/coresettings.h"
#include "ostrel/core/instancetable.h"
#include "ostrel/core/log.h"
#include "ostrel/core/mutexprimitive.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/core/stepsequencejob.h"
#include "ostrel/core/systemcomponentgroup.h"
#include "ostrel/core/systemerror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

using namespace Ostrel;

namespace {

struct Mode {
    Mode(bool threaded, bool safe) {
        SetThreadedScheduling(threaded);
        SetThreadSafety(safe);
    }
    ~Mode() {
        SetThreadedScheduling(true);
        SetThreadSafety(true);
        SetNoLockFlag(false);
    }
};

TEST(Core, TwoAcquiresAndTwoReleasesMakeOneCore) {
    Mode mode(false, true);
    EXPECT_EQ(Core::GetCoreCount(), 0u);
    Core::AcquireCore();
    Core* first = Core::GetCore();
    Core::AcquireCore();
    EXPECT_EQ(Core::GetCore(), first);
    EXPECT_EQ(Core::GetCoreCount(), 1u);
    EXPECT_FALSE(first->GetScheduler()->HasThreads());
    Core::ReleaseCore();
    EXPECT_EQ(Core::GetCore(), first);
    Core::ReleaseCore();
    EXPECT_EQ(Core::GetCore(), nullptr);
    EXPECT_EQ(Core::GetCoreCount(), 0u);
    Core::ReleaseCore(); // no core: nothing
}

TEST(Core, LockingModes) {
    struct Case {
        bool threaded, safe;
        bool noLockAfter, hasThreads;
    } cases[] = {
        {false, true, false, false}, // the game
        {true, false, false, true},  // threaded forces thread safety on
        {false, false, true, false}, // one thread, no locks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threaded) + std::to_string(c.safe));
        Mode mode(c.threaded, c.safe);
        Core::AcquireCore();
        EXPECT_EQ(IsNoLockFlagSet(), c.noLockAfter);
        EXPECT_EQ(Core::GetCore()->GetScheduler()->HasThreads(), c.hasThreads);
        // The caller's guard left the core lock balanced.
        EXPECT_FALSE(GetCoreLock().IsHeldByCaller());
        if (c.noLockAfter) {
            // No lock is really entered while locking is off.
            MutexPrimitive& dispatch = Core::GetCore()->GetScheduler()->GetDispatchLock();
            dispatch.Enter();
            EXPECT_FALSE(dispatch.IsHeldByCaller());
            dispatch.Leave();
        }
        Core::ReleaseCore();
        // Back to locking: the next creation turns it on again, still balanced.
        SetThreadSafety(true);
        Core::AcquireCore();
        EXPECT_FALSE(IsNoLockFlagSet());
        EXPECT_FALSE(GetCoreLock().IsHeldByCaller());
        Core::ReleaseCore();
    }
}

TEST(Core, IdentifiersStartAgainWithANewCore) {
    Mode mode(false, true);
    for (int round = 0; round < 2; ++round) {
        Core::AcquireCore();
        CallContext a, b;
        a.Begin();
        b.Begin();
        EXPECT_EQ(a.GetId(), 1u);
        EXPECT_EQ(b.GetId(), 2u);
        a.Cancel();
        b.Cancel();
        Core::ReleaseCore();
    }
}

struct NeverEnds : SystemComponent {
    NeverEnds() : SystemComponent("NeverEnds") {}
    bool BeginTermination() override { return false; }
    bool EndTermination() override { return false; }
};

TEST(Core, TeardownIsBoundedWhenAComponentNeverTerminates) {
    Mode mode(false, true);
    Core::SetTeardownTimeout(50);
    Core::AcquireCore();
    Core::GetCore()->GetSystemComponents()->GetCoreGroup()->AddComponent(new NeverEnds());
    auto* pending = new CallContext();
    pending->Begin();
    OstrelTest::Capture().Take();
    auto begin = std::chrono::steady_clock::now();
    Core::ReleaseCore();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    bool named = false;
    for (const std::string& line : OstrelTest::Capture().Take())
        named |= line.find("did not terminate") != std::string::npos && line.find("NeverEnds") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(Core::GetCore(), nullptr);
    EXPECT_EQ(pending->GetState(), CallContext::CallCancelled);
    pending->ReleaseRef();
    Core::SetTeardownTimeout(Core::kDefaultTeardownTimeout);
}

// The frame loop of the game, and the same with the scheduler on its worker thread.
struct Login : StepSequenceJob {
    explicit Login(CallContext* call) : StepSequenceJob("Login"), call(call) { SetStep(&Login::Start, "Login::Start"); }
    void Start() {
        call->Begin();
        WaitForCallContext(call, NewStep(&Login::Done, "Login::Done"));
        Suspend();
    }
    void Done() {
        resumedWith = call->GetState();
        MarkComplete();
    }
    CallContext* call;
    std::atomic<uint32_t> resumedWith{0};
};

struct Ender : PeriodicJob {
    explicit Ender(CallContext* call) : PeriodicJob("Ender"), call(call) { SetPeriod(250); }
    void Work() override {
        if (++runs == 2)
            CompleteCallSuccess(call);
    }
    CallContext* call;
    int runs = 0;
};

TEST(Core, FrameLoopRunsTheMiddleware) {
    uint32_t violations = MutexPrimitive::GetLockOrderViolations();
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        Mode mode(threaded, true);
        Core::AcquireCore();
        Scheduler* scheduler = Core::GetCore()->GetScheduler();
        auto* call = new CallContext();
        auto* login = new Login(call);
        login->AcquireRef();
        scheduler->Queue(login);
        scheduler->Queue(new Ender(call));
        auto* late = new CallContext();
        {
            ScopedCS hold(scheduler->GetDispatchLock());
            late->Begin();
            Time now;
            Time::GetTime(now);
            late->SetDeadline(now + 300);
        }
        auto start = std::chrono::steady_clock::now();
        while ((login->GetState() != Job::Complete || late->GetState() == CallContext::CallInProgress) &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            if (!threaded)
                scheduler->Dispatch(Time::kInfinite, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(login->GetState(), Job::Complete);
        EXPECT_EQ(login->resumedWith.load(), uint32_t(CallContext::CallSuccess));
        EXPECT_EQ(late->GetState(), CallContext::CallFailure);
        EXPECT_EQ(late->GetResult().GetReturnCode(), 0x8001000Bu);
        login->ReleaseRef();
        Core::ReleaseCore();
        call->ReleaseRef();
        late->ReleaseRef();
    }
    EXPECT_EQ(MutexPrimitive::GetLockOrderViolations(), violations);
}

struct Plain : Job {
    Plain() : Job("Plain") {}
    void Work() override {}
};

struct WaitsInside : Job {
    explicit WaitsInside(Job* other) : Job("WaitsInside"), other(other) {}
    void Work() override {
        SystemError::Reset();
        refused = !other->WaitForCompletion(1000) && SystemError::GetLastErrorCode() == SystemError::kInvalidWait;
    }
    Job* other;
    bool refused = false;
};

TEST(Core, WaitForCompletionDispatchesOrIsRefused) {
    Mode mode(false, true);
    Core::AcquireCore();
    Scheduler* scheduler = Core::GetCore()->GetScheduler();
    auto* target = new Plain();
    target->Suspend(); // never runs by itself
    target->AcquireRef();
    scheduler->Queue(target);
    auto* inside = new WaitsInside(target);
    inside->AcquireRef();
    scheduler->Queue(inside);
    scheduler->Dispatch(Time::kInfinite, 0);
    EXPECT_TRUE(inside->refused);

    auto* job = new Plain();
    job->AcquireRef();
    scheduler->Queue(job);
    EXPECT_TRUE(job->WaitForCompletion(5000)); // the wait itself dispatches
    EXPECT_EQ(job->GetExecutionCount(), 1u);
    job->ReleaseRef();
    inside->ReleaseRef();
    scheduler->DeleteJob(target);
    target->ReleaseRef();
    Core::ReleaseCore();
}

TEST(Core, TeardownLeavesTheSchedulerEmpty) {
    Mode mode(false, true);
    Core::AcquireCore();
    Scheduler* scheduler = Core::GetCore()->GetScheduler();
    struct Idle : PeriodicJob {
        Idle() : PeriodicJob("Idle") { SetPeriod(1000000); }
        void Work() override {}
    };
    for (int i = 0; i < 3; ++i)
        scheduler->Queue(new Idle());
    scheduler->Dispatch(Time::kInfinite, 0);
    // The register's expiry job, the three idle jobs.
    EXPECT_EQ(scheduler->GetTotalQueueSize(), 4u);
    Core::ReleaseCore();
}

struct InstanceCountingJob : Job {
    explicit InstanceCountingJob(int* runs) : Job("Counting"), runs(runs) {}
    void Work() override { ++*runs; }
    int* runs;
};

// Each of three instances has its own core and scheduler; DispatchAll reaches them all
// (a deleted instance is skipped), or only the current one with the multi-instance
// mode off, and leaves the caller's current instance as it was.
TEST(Core, DispatchAllDispatchesEveryInstance) {
    Mode mode(false, true);
    Instances::InitializeInstances(3);
    ASSERT_EQ(Instances::CreateInstance(), 1u);
    ASSERT_EQ(Instances::CreateInstance(), 2u);
    Scheduler* schedulers[3] = {};
    for (uint32_t index = 0; index < 3; ++index) {
        InstanceTable::SetCurrentInstanceIndex(index);
        Core::AcquireCore();
        ASSERT_NE(Core::GetCore(), nullptr);
        schedulers[index] = Core::GetCore()->GetScheduler();
        EXPECT_EQ(Scheduler::GetCurrent(), schedulers[index]);
        EXPECT_EQ(schedulers[index]->GetInstanceIndex(), index);
    }
    EXPECT_EQ(Core::GetCoreCount(), 3u);
    EXPECT_NE(schedulers[0], schedulers[1]);
    EXPECT_NE(schedulers[1], schedulers[2]);

    int runs[3] = {};
    auto queueAll = [&] {
        for (int i = 0; i < 3; ++i)
            schedulers[i]->Queue(new InstanceCountingJob(&runs[i]));
    };
    InstanceTable::SetCurrentInstanceIndex(1);
    queueAll();
    Scheduler::DispatchAll(Time::kInfinite);
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 1);
    EXPECT_EQ(runs[2], 1);
    EXPECT_EQ(InstanceTable::CurrentInstanceIndex(), 1u);

    Scheduler::SetMultiInstanceDispatch(false);
    Scheduler::DispatchAll(Time::kInfinite);
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 1);
    EXPECT_EQ(runs[2], 1);
    queueAll();
    Scheduler::DispatchAll(Time::kInfinite);
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 2); // only the current instance
    EXPECT_EQ(runs[2], 1);
    Scheduler::SetMultiInstanceDispatch(true);
    Scheduler::DispatchAll(Time::kInfinite);
    EXPECT_EQ(runs[0], 2);
    EXPECT_EQ(runs[2], 2);

    // Instance 2 released and deleted: the loop passes over its index.
    InstanceTable::SetCurrentInstanceIndex(2);
    Core::ReleaseCore();
    EXPECT_EQ(Core::GetCore(), nullptr);
    EXPECT_TRUE(Instances::DeleteInstance(2));
    InstanceTable::SetCurrentInstanceIndex(0);
    schedulers[0]->Queue(new InstanceCountingJob(&runs[0]));
    schedulers[1]->Queue(new InstanceCountingJob(&runs[1]));
    Scheduler::DispatchAll(Time::kInfinite);
    EXPECT_EQ(runs[0], 3);
    EXPECT_EQ(runs[1], 3);
    EXPECT_EQ(InstanceTable::CurrentInstanceIndex(), 0u);

    InstanceTable::SetCurrentInstanceIndex(1);
    Core::ReleaseCore();
    InstanceTable::SetCurrentInstanceIndex(0);
    Core::ReleaseCore();
    EXPECT_EQ(Core::GetCoreCount(), 0u);
    Instances::ReleaseInstances();
}

struct ReleasesTheCore : Job {
    ReleasesTheCore() : Job("ReleasesTheCore") {}
    void Work() override {
        Core::ReleaseCore();
        coreDuringTheDispatch = Core::GetCoreCount();
    }
    uint32_t coreDuringTheDispatch = 0;
};

// A job that lets go of the last reference on the core: the dispatch holds the core until
// it returns, so the scheduler is not destroyed under it.
TEST(Core, ACoreReleasedInsideItsDispatchGoesWhenTheDispatchEnds) {
    Mode mode(false, true);
    Core::AcquireCore();
    auto* job = new ReleasesTheCore();
    job->AcquireRef();
    Core::GetCore()->GetScheduler()->Queue(job);
    Scheduler::DispatchAll(Time::kInfinite);
    EXPECT_EQ(job->coreDuringTheDispatch, 1u);
    EXPECT_EQ(Core::GetCoreCount(), 0u);
    EXPECT_EQ(Core::GetCore(), nullptr);
    job->ReleaseRef();
}

} // namespace
