#include "ostrel/support.h"

#include "ostrel/core/job.h"
#include "ostrel/core/log.h"
#include "ostrel/core/systemerror.h"
#include "ostrel/transport/stacktracer.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ostrel;

namespace {

struct CountingJob : Job {
    explicit CountingJob(const char* name = "Counting") : Job(name) {}
    void Work() override { ++runs; }
    int runs = 0;
};

int g_completions = 0;
uintptr_t g_seenContext = 0;
void OnComplete(Job*, uintptr_t* context) {
    ++g_completions;
    g_seenContext = *context;
}

std::vector<std::string> Illegal() {
    std::vector<std::string> found;
    for (const std::string& line : OstrelTest::Capture().Take())
        if (line.find("Illegal transition") != std::string::npos)
            found.push_back(line);
    return found;
}

TEST(Job, SetStateFollowsTheTableAndTracesTheRest) {
    for (uint32_t from = Job::Initial; from <= Job::Complete; ++from) {
        for (uint32_t to = Job::Initial; to <= Job::Complete; ++to) {
            SCOPED_TRACE(std::string(Job::GetStateName(from)) + " -> " + Job::GetStateName(to));
            static const bool allowed[6][6] = {
                // to: Init Wait Susp Ready Run Compl
                {false, true, true, true, false, false},   // Initial
                {false, true, false, true, false, true},   // Waiting
                {false, false, false, true, false, true},  // Suspended
                {false, false, false, true, true, true},   // Ready
                {false, true, true, true, false, true},    // Running
                {true, false, false, false, false, false}, // Complete
            };
            CountingJob job;
            job.SetState(from);
            OstrelTest::Capture().Take();
            job.SetState(to);
            EXPECT_EQ(job.GetState(), to);
            auto lines = Illegal();
            EXPECT_EQ(lines.empty(), allowed[from][to]);
            if (!lines.empty()) {
                EXPECT_NE(lines[0].find(std::string("Illegal transition from ") + Job::GetStateName(from) + " to " +
                                        Job::GetStateName(to)),
                          std::string::npos);
            }
        }
    }
    EXPECT_STREQ(Job::GetStateName(9), "Unknown");
}

TEST(Job, NamedTransitions) {
    struct Case {
        const char* name;
        uint32_t from;
        void (*op)(Job&);
        uint32_t to;
        bool legal;
    } cases[] = {
        {"Run on Waiting", Job::Waiting, [](Job& j) { j.Run(); }, Job::Running, false},
        {"Run on Ready", Job::Ready, [](Job& j) { j.Run(); }, Job::Running, true},
        {"Wait from Running", Job::Running, [](Job& j) { j.Wait(40); }, Job::Waiting, true},
        {"Wait from Ready", Job::Ready, [](Job& j) { j.Wait(40); }, Job::Waiting, false},
        {"Suspend from Ready", Job::Ready, [](Job& j) { j.Suspend(); }, Job::Suspended, false},
        {"Ready from Ready", Job::Ready, [](Job& j) { j.MakeReady(); }, Job::Ready, true},
        {"Ready from Complete", Job::Complete, [](Job& j) { j.MakeReady(); }, Job::Ready, false},
        {"Complete from Initial", Job::Initial, [](Job& j) { j.MarkComplete(); }, Job::Complete, false},
        {"Reset from Complete", Job::Complete, [](Job& j) { j.Reset(); }, Job::Initial, true},
        {"Reset from Running", Job::Running, [](Job& j) { j.Reset(); }, Job::Initial, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* job = new CountingJob();
        job->SetState(c.from);
        OstrelTest::Capture().Take();
        c.op(*job);
        EXPECT_EQ(job->GetState(), c.to);
        EXPECT_EQ(Illegal().empty(), c.legal);
        job->ReleaseRef();
    }
}

TEST(Job, CompletionCallbackOncePerEntry) {
    g_completions = 0;
    auto* job = new CountingJob();
    job->SetCompletionCallback(OnComplete, static_cast<uintptr_t>(0x1234567890ull));
    job->SetState(Job::Ready);
    job->SetState(Job::Complete);
    EXPECT_EQ(g_completions, 1);
    EXPECT_EQ(g_seenContext, 0x1234567890ull);
    job->Reset();
    job->MakeReady();
    job->MarkComplete();
    EXPECT_EQ(g_completions, 2);
    job->ReleaseRef();
}

struct Flag {
    bool Set(int* target) {
        *target += 1;
        return true;
    }
};

TEST(Job, CallbackObjectIsCalledAndDeleted) {
    Flag flag;
    int hits = 0;
    auto* job = new CountingJob();
    job->SetCompletionCallback(new Callback<Flag, int*>(&flag, &Flag::Set, &hits));
    job->MakeReady();
    job->MarkComplete();
    EXPECT_EQ(hits, 1);
    job->Reset();
    job->MakeReady();
    job->MarkComplete(); // the object is gone: nothing more happens
    EXPECT_EQ(hits, 1);
    job->ReleaseRef();
}

TEST(Job, ExecuteCountsAndPeriodicJobsRefile) {
    auto* plain = new CountingJob();
    plain->MakeReady();
    plain->Run();
    plain->Execute(Time(77));
    EXPECT_EQ(plain->runs, 1);
    EXPECT_EQ(plain->GetState(), Job::Complete);
    EXPECT_EQ(plain->GetExecutionCount(), 1u);
    EXPECT_EQ(plain->GetRunDeadline(), Time(77));
    plain->ReleaseRef();

    struct Periodic : PeriodicJob {
        Periodic() : PeriodicJob("Periodic") {}
        void Work() override {}
    };
    for (uint32_t period : {0u, 250u}) {
        SCOPED_TRACE(period);
        auto* job = new Periodic();
        EXPECT_EQ(job->GetState(), Job::Waiting);
        EXPECT_EQ(job->GetWaitDelay(), 0u);
        EXPECT_EQ(job->ReadyEarly(), true);
        job->SetPeriod(period);
        job->MakeReady();
        job->Run();
        job->Execute(Time());
        EXPECT_EQ(job->GetState(), period == 0 ? Job::Complete : Job::Waiting);
        EXPECT_EQ(job->GetWaitDelay(), period);
        job->ReleaseRef();
    }
}

struct Target {
    void Hit(int value) { sum += value; }
    int sum = 0;
};

TEST(Job, MethodCallJobCallsItsMember) {
    Target target;
    auto* job = new MethodCallJob<Target, int, PeriodicJob>("Target::Hit", &target, &Target::Hit, -5);
    job->MakeReady();
    job->Run();
    job->Execute(Time());
    EXPECT_EQ(target.sum, -5);
    std::string text = job->ToString().CStr();
    EXPECT_EQ(text, "Job Target::Hit\tState Complete\tExecution count: 1\tArgument: -5");
    job->ReleaseRef();
}

TEST(Job, LogWritesTheRecentActivityRing) {
    auto* job = new CountingJob("Logged");
    job->Log("extra");
    bool found = false;
    for (uint32_t slot = 0; slot < 40; ++slot)
        found |= std::string(StackTracer::GetRecentActivity(slot).CStr()).find("Job Logged\tState Initial\tExecution count: 0, suppl=extra") !=
                 std::string::npos;
    EXPECT_TRUE(found);
    job->ReleaseRef();
}

TEST(Job, WaitForCompletionWithoutADispatcher) {
    auto* job = new CountingJob();
    job->MakeReady();
    job->MarkComplete();
    EXPECT_TRUE(job->WaitForCompletion(0));
    job->Reset();
    SystemError::Reset();
    EXPECT_FALSE(job->WaitForCompletion(0));
    EXPECT_EQ(SystemError::GetLastErrorCode(), SystemError::kTimeout);
    job->ReleaseRef();
}

} // namespace
