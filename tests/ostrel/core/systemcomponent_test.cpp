#include "ostrel/support.h"

#include "ostrel/core/log.h"
#include "ostrel/core/refcountedobject.h"
#include "ostrel/core/systemcomponent.h"
#include "ostrel/core/systemcomponentgroup.h"
#include "ostrel/core/systemerror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace Ostrel;
using S = SystemComponent;

namespace {

int g_destroyed = 0;
struct Counted : RefCountedObject {
    ~Counted() override { ++g_destroyed; }
};

struct TraceScope {
    explicit TraceScope(uint32_t flags) { TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS | flags); }
    ~TraceScope() { TraceLog::GetInstance()->ResetFlags(TraceLog::TRACE_ALWAYS); }
};

// A component whose termination or initialization finishes only when allowed.
struct Slow : SystemComponent {
    explicit Slow(const char* name) : SystemComponent(name) {}
    bool BeginInitialization() override { return initDone; }
    bool EndInitialization() override { return initDone; }
    bool BeginTermination() override { return termDone; }
    bool EndTermination() override { return termDone; }
    bool initDone = true;
    bool termDone = true;
};

TEST(RefCountedObject, LastReleaseDestroys) {
    g_destroyed = 0;
    auto* object = new Counted();
    object->AcquireRef();
    object->AcquireRef();
    EXPECT_EQ(object->GetRefCount(), 3u);
    object->ReleaseRef();
    object->ReleaseRef();
    EXPECT_EQ(g_destroyed, 0);
    object->ReleaseRef();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(RefCountedObject, SaturatedCountNeverFrees) {
    g_destroyed = 0;
    auto* object = new Counted();
    object->SetRefCountForTest(0xFFFE);
    OstrelTest::Capture().Take();
    object->AcquireRef();
    EXPECT_EQ(object->GetRefCount(), 0xFFFFu);
    bool logged = false;
    for (const std::string& line : OstrelTest::Capture().Take())
        logged |= line.find("saturated") != std::string::npos;
    EXPECT_TRUE(logged);
    object->AcquireRef();
    EXPECT_EQ(object->GetRefCount(), 0xFFFFu);
    for (int i = 0; i < 3; ++i)
        object->ReleaseRef();
    EXPECT_EQ(object->GetRefCount(), 0xFFFFu);
    EXPECT_EQ(g_destroyed, 0);
    // The test frees what the program would leak.
    object->SetRefCountForTest(1);
    object->ReleaseRef();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(SystemComponent, TransitionTable) {
    struct Case {
        uint32_t from;
        uint32_t allowed;
    } cases[] = {
        {S::Uninitialized, S::Initializing | S::Terminating},
        {S::Initializing, S::Ready},
        {S::Ready, S::ReadyInUse | S::Terminating},
        {S::ReadyInUse, S::Ready | S::TerminatingInUse},
        {S::Terminating, S::Terminated},
        {S::TerminatingInUse, S::Terminating},
        {S::Terminated, S::Uninitialized | S::Initializing},
        {S::Faulty, 0x1FF},
        {S::Unknown, 0x1FF},
        {3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S::GetStateName(c.from));
        S component("T");
        component.SetState(c.from, true);
        for (uint32_t to = 1; to <= S::Unknown; to <<= 1) {
            bool expected = (c.allowed & to) != 0 || to == S::Faulty || to == S::Unknown;
            EXPECT_EQ(component.ValidTransition(to), expected) << S::GetStateName(to);
        }
    }
    EXPECT_STREQ(S::GetStateName(3), "Invalid");
}

TEST(SystemComponent, LifeCycleWithUsersTraced) {
    TraceScope trace(TraceLog::TRACE_SYSTEM_STATE);
    S component("Comp");
    OstrelTest::Capture().Take();
    EXPECT_EQ(component.Initialize(), S::Ready);
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("SystemComponent Comp: State transition from Uninitialized to Initializing"), std::string::npos);
    EXPECT_NE(lines[1].find("from Initializing to Ready"), std::string::npos);

    EXPECT_TRUE(component.UseComponent("user"));
    EXPECT_EQ(component.GetState(), S::ReadyInUse);
    EXPECT_EQ(component.Terminate(), S::TerminatingInUse);
    EXPECT_FALSE(component.UseComponent("late"));
    component.ReleaseComponent("user");
    EXPECT_EQ(component.GetState(), S::Terminating);
    EXPECT_EQ(component.Terminate(), S::Terminated);
    EXPECT_EQ(component.Initialize(), S::Ready);
    {
        S::ScopedUse use(component, "scope");
        EXPECT_TRUE(use.IsUsed());
        EXPECT_EQ(component.GetUseCount(), 1);
    }
    EXPECT_EQ(component.GetState(), S::Ready);

    S fresh("Fresh");
    EXPECT_EQ(fresh.Terminate(), S::Terminated);
    EXPECT_EQ(fresh.Initialize(), S::Ready);

    OstrelTest::Capture().Take();
    S invalid("Bad");
    invalid.SetState(3, true);
    OstrelTest::Capture().Take();
    EXPECT_EQ(invalid.Initialize(), 3u);
    lines = OstrelTest::Capture().Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("SystemComponent Bad is in state Invalid.  Use count = 0"), std::string::npos);
}

TEST(SystemComponent, SlowInitializationIsRetried) {
    Slow component("Slow");
    component.initDone = false;
    EXPECT_EQ(component.Initialize(), S::Initializing);
    EXPECT_EQ(component.Initialize(), S::Initializing);
    component.initDone = true;
    EXPECT_EQ(component.Initialize(), S::Ready);
}

TEST(SystemComponent, WaitForTerminatedStateOnAStuckComponentTimesOut) {
    Slow component("Stuck");
    component.Initialize();
    component.termDone = false;
    SystemError::Reset();
    auto begin = std::chrono::steady_clock::now();
    Result result = component.WaitForTerminatedState(0);
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(result.GetReturnCode(), S::kWaitTimeoutResult);
    EXPECT_EQ(SystemError::GetLastErrorCode(), SystemError::kTimeout);
    EXPECT_GE(took, std::chrono::milliseconds(9));
    component.termDone = true;
    EXPECT_TRUE(component.WaitForTerminatedState(0).IsSuccess());
}

// The caller drives the scheduler: the driver finishes the termination on its second run.
struct CountingDriver : S::WaitDriver {
    bool SchedulerRunsOnItsOwnThreads() override { return threaded; }
    bool CallerIsInsideServerCall() override { return insideServerCall; }
    void Drive(uint32_t) override {
        if (++runs == 2 && target)
            target->termDone = true;
    }
    bool threaded = false;
    bool insideServerCall = false;
    int runs = 0;
    Slow* target = nullptr;
};

TEST(SystemComponent, WaitBranches) {
    CountingDriver driver;
    S::SetWaitDriver(&driver);
    Slow component("Driven");
    component.Initialize();
    component.termDone = false;
    driver.target = &component;
    EXPECT_TRUE(component.WaitForTerminatedState(5000).IsSuccess());
    EXPECT_EQ(driver.runs, 2);

    Slow inside("Inside");
    inside.Initialize();
    inside.termDone = false;
    driver.insideServerCall = true;
    SystemError::Reset();
    EXPECT_EQ(inside.WaitForTerminatedState(1000).GetReturnCode(), S::kWaitTimeoutResult);
    EXPECT_EQ(SystemError::GetLastErrorCode(), SystemError::kInvalidWait);

    driver.threaded = true;
    driver.insideServerCall = false;
    driver.runs = 0;
    EXPECT_EQ(inside.WaitForTerminatedState(30).GetReturnCode(), S::kWaitTimeoutResult);
    EXPECT_EQ(driver.runs, 0); // polled, never drove
    S::SetWaitDriver(nullptr);
}

TEST(SystemComponentGroup, AggregateTable) {
    struct Case {
        uint32_t combined;
        uint32_t aggregate;
    } cases[] = {
        {S::Ready | S::ReadyInUse, S::Ready},
        {S::Uninitialized | S::Ready, S::Initializing},
        {S::Ready | S::Terminating, S::Terminating},
        {S::Initializing | S::Terminated, S::Unknown},
        {S::Uninitialized, S::Uninitialized},
        {S::Terminated, S::Terminated},
        {S::Terminated | S::Ready, S::Terminating},
        {S::Faulty | S::Unknown, S::Faulty},
        {S::Unknown | S::Ready, S::Unknown},
        {0, S::Ready},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combined);
        EXPECT_EQ(SystemComponentGroup::Aggregate(c.combined), c.aggregate);
    }
}

TEST(SystemComponentGroup, MembersDriveTheGroup) {
    SystemComponentGroup empty("Empty");
    empty.Initialize();
    EXPECT_EQ(empty.TestState(), S::Ready);
    empty.Terminate();
    EXPECT_EQ(empty.TestState(), S::Terminated);

    auto* group = new SystemComponentGroup("G");
    auto* a = new Slow("A");
    auto* b = new Slow("B");
    b->initDone = false;
    group->AddComponent(a);
    group->AddComponent(b);
    EXPECT_EQ(a->GetParent(), group);
    EXPECT_EQ(group->Initialize(), S::Initializing);
    EXPECT_EQ(a->GetState(), S::Ready);
    EXPECT_EQ(b->GetState(), S::Initializing);
    EXPECT_EQ(group->FindComponentByState(S::Initializing), b);
    b->initDone = true;
    EXPECT_EQ(group->TestState(), S::Initializing); // this refresh asks b again
    EXPECT_EQ(b->GetState(), S::Ready);
    EXPECT_EQ(group->TestState(), S::Ready);
    EXPECT_TRUE(group->WaitForReadyState(0).IsSuccess());

    group->UseComponent(nullptr);
    EXPECT_EQ(group->GetStateFromMembers(), S::ReadyInUse);
    group->ReleaseComponent(nullptr);

    b->termDone = false;
    EXPECT_EQ(group->Terminate(), S::Terminating);
    EXPECT_EQ(a->GetState(), S::Terminated);
    EXPECT_EQ(b->GetState(), S::Terminating);
    b->termDone = true;
    EXPECT_TRUE(group->WaitForTerminatedState(100).IsSuccess());

    EXPECT_EQ(group->FindComponentByName("B"), b);
    b->AcquireRef();
    EXPECT_TRUE(group->RemoveComponent(b));
    EXPECT_FALSE(group->RemoveComponent(b));
    EXPECT_EQ(b->GetRefCount(), 1u);
    b->ReleaseRef();
    group->ReleaseRef(); // releases a
}

TEST(SystemComponentGroup, NestedGroupsTraceTheirTree) {
    auto* root = new SystemComponents();
    root->GetCoreGroup()->AddComponent(new S("Register"));
    EXPECT_TRUE(root->IsAKindOf("SystemComponent"));
    EXPECT_FALSE(root->IsAKindOf("Other"));
    OstrelTest::Capture().Take();
    root->TraceState(TraceLog::TRACE_ALWAYS, true);
    auto lines = OstrelTest::Capture().Take();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("SystemComponentGroup System Components is in state Uninitialized"), std::string::npos);
    EXPECT_NE(lines[1].find("SystemComponentGroup Core is in state"), std::string::npos);
    EXPECT_NE(lines[2].find("SystemComponent Register is in state"), std::string::npos);
    EXPECT_EQ(root->Initialize(), S::Ready);
    EXPECT_EQ(root->GetCoreGroup()->FindComponentByName("Register")->GetState(), S::Ready);
    root->ReleaseRef();
}

} // namespace
