// One frame of the middleware: Dispatch over 1,000 idle timed jobs and 10 ready jobs,
// beside a plain multimap of due times and a deque ready list running the same bodies.
#include "ostrel/core/coresettings.h"
#include "ostrel/core/job.h"
#include "ostrel/core/scheduler.h"
#include "ostrel/transport/systemclock.h"
#include "platform/time/time.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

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
void RunDispatchFrames(benchmark::State& state) {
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

// The game's mode: thread safety on, every queue and reference change locked.
void SchedulerDispatchFrame(benchmark::State& state) { RunDispatchFrames(state); }
BENCHMARK(SchedulerDispatchFrame);

// Thread safety off: the no-lock flag skips every middleware lock.
void SchedulerDispatchFrameNoLock(benchmark::State& state) {
    Ostrel::SetNoLockFlag(true);
    RunDispatchFrames(state);
    Ostrel::SetNoLockFlag(false);
}
BENCHMARK(SchedulerDispatchFrameNoLock);

// Thread safety off and both clocks replaced by counters that cost next to nothing: what
// is left is the queues, states, references, traces, water marks and profiling samples.
// The gap to SchedulerDispatchFrameNoLock is the price of the frame's clock readings.
uint64_t g_fakeCounter = 0;
uint64_t FakeCounterRead() { return g_fakeCounter += 10; }
struct FixedTime : Ostrel::TimeProvider {
    void GetTime(uint64_t& out) override { out = 1000; }
};

void SchedulerDispatchFrameNoLockNoClock(benchmark::State& state) {
    FixedTime fixed;
    Ostrel::SystemClock::SetTimeProvider(&fixed);
    Platform::CounterSource previous = Platform::SetCounterSource({&FakeCounterRead, Platform::kCounterFrequency});
    Ostrel::SetNoLockFlag(true);
    RunDispatchFrames(state);
    Ostrel::SetNoLockFlag(false);
    Platform::SetCounterSource(previous);
    Ostrel::SystemClock::SetTimeProvider(nullptr);
}
BENCHMARK(SchedulerDispatchFrameNoLockNoClock);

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

// The plain twin; Lock is a no-op or a mutex taken, as the scheduler does, once per
// queueing and once per job taken from the ready list.
struct NoLock {
    void lock() {}
    void unlock() {}
};

template <typename Lock>
void PlainQueuesFrames(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Lock lock;
    std::multimap<Clock::time_point, void (*)()> timed;
    std::deque<void (*)()> ready;
    for (int i = 0; i < kIdle; ++i)
        timed.emplace(Clock::now() + std::chrono::milliseconds(kFarAway), &Body);
    for (auto _ : state) {
        for (int i = 0; i < kReady; ++i) {
            std::lock_guard<Lock> hold(lock);
            ready.push_back(&Body);
        }
        auto now = Clock::now();
        {
            std::lock_guard<Lock> hold(lock);
            while (!timed.empty() && timed.begin()->first <= now) {
                ready.push_back(timed.begin()->second);
                timed.erase(timed.begin());
            }
        }
        for (;;) {
            void (*body)() = nullptr;
            {
                std::lock_guard<Lock> hold(lock);
                if (ready.empty())
                    break;
                body = ready.front();
                ready.pop_front();
            }
            body();
        }
    }
}

void PlainQueuesFrame(benchmark::State& state) { PlainQueuesFrames<NoLock>(state); }
BENCHMARK(PlainQueuesFrame);

void PlainQueuesFrameLocked(benchmark::State& state) { PlainQueuesFrames<std::mutex>(state); }
BENCHMARK(PlainQueuesFrameLocked);

// One reading of each clock the dispatch reads: the frame's floor is about eleven
// microsecond readings (one per job and one more) and eight of the millisecond clock.
void MicrosecondReading(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Ostrel::GetMicroseconds());
}
BENCHMARK(MicrosecondReading);

void MillisecondReading(benchmark::State& state) {
    for (auto _ : state) {
        Ostrel::Time now;
        Ostrel::Time::GetTime(now);
        benchmark::DoNotOptimize(now.GetValue());
    }
}
BENCHMARK(MillisecondReading);

} // namespace
