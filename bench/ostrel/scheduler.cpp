// One frame of the middleware: Dispatch over 1,000 idle timed jobs and 10 ready jobs,
// beside a plain multimap of due times and a deque ready list running the same bodies.
#include "ostrel/core/job.h"
#include "ostrel/core/scheduler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <map>

namespace {

constexpr int kIdle = 1000;
constexpr int kReady = 10;
constexpr uint32_t kFarAway = 100000000;

volatile uint64_t g_sink = 0;
void Body() { g_sink = g_sink + 1; }

struct BodyJob : Ostrel::Job {
    BodyJob() : Job("Bench::Body") {}
    void Work() override { Body(); }
};

struct IdleJob : Ostrel::Job {
    IdleJob() : Job("Bench::Idle") { Wait(kFarAway); }
    void Work() override {}
};

// The ten ready jobs are made once and queued again each frame, as the middleware's
// periodic and step jobs are; the frame measures the scheduler, not job construction.
void SchedulerDispatchFrame(benchmark::State& state) {
    Ostrel::Scheduler scheduler;
    for (int i = 0; i < kIdle; ++i)
        scheduler.Queue(new IdleJob());
    BodyJob* jobs[kReady];
    for (auto& job : jobs)
        job = new BodyJob();
    for (auto _ : state) {
        for (BodyJob* job : jobs) {
            if (job->GetState() == Ostrel::Job::Complete)
                job->Reset();
            job->AcquireRef();
            scheduler.Queue(job);
        }
        scheduler.Dispatch(Ostrel::Time::kInfinite, 0);
    }
    for (BodyJob* job : jobs)
        job->ReleaseRef();
}
BENCHMARK(SchedulerDispatchFrame);

// The same frame with new jobs each time (construction, name and release included).
void SchedulerDispatchFrameNewJobs(benchmark::State& state) {
    Ostrel::Scheduler scheduler;
    for (int i = 0; i < kIdle; ++i)
        scheduler.Queue(new IdleJob());
    for (auto _ : state) {
        for (int i = 0; i < kReady; ++i)
            scheduler.Queue(new BodyJob());
        scheduler.Dispatch(Ostrel::Time::kInfinite, 0);
    }
}
BENCHMARK(SchedulerDispatchFrameNewJobs);

void PlainQueuesFrame(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::multimap<Clock::time_point, void (*)()> timed;
    std::deque<void (*)()> ready;
    for (int i = 0; i < kIdle; ++i)
        timed.emplace(Clock::now() + std::chrono::milliseconds(kFarAway), &Body);
    for (auto _ : state) {
        for (int i = 0; i < kReady; ++i)
            ready.push_back(&Body);
        auto now = Clock::now();
        while (!timed.empty() && timed.begin()->first <= now) {
            ready.push_back(timed.begin()->second);
            timed.erase(timed.begin());
        }
        while (!ready.empty()) {
            auto body = ready.front();
            ready.pop_front();
            body();
        }
    }
}
BENCHMARK(PlainQueuesFrame);

} // namespace
