#pragma once
// Task threads started for one benchmark run and stopped, with the scheduler reset,
// when it ends.

#include "engine/task/taskscheduler.h"
#include "engine/task/taskthread.h"
#include "kestle/thread/threadlocal.h"

#include <memory>
#include <vector>

class BenchTaskThreads {
public:
    explicit BenchTaskThreads(int threads) {
        System::ThreadLocal::ResetReservations();
        System::Thread::InitRoles();
        System::Thread::InitRoleProcessors();
        for (int i = 0; i < threads; ++i) {
            m_threads.push_back(std::make_unique<System::TaskThread>());
            m_threads.back()->Start(uint32_t(i), nullptr, 1u << i);
        }
    }
    ~BenchTaskThreads() {
        for (auto& t : m_threads)
            t->Stop();
        for (auto& t : m_threads)
            t->Join(System::Thread::kInfinite);
        m_threads.clear();
        System::GetTaskScheduler()->Reset();
        System::Thread::ShutdownRoles();
    }
    BenchTaskThreads(const BenchTaskThreads&) = delete;
    BenchTaskThreads& operator=(const BenchTaskThreads&) = delete;

    System::TaskThread* First() { return m_threads.front().get(); }

private:
    std::vector<std::unique_ptr<System::TaskThread>> m_threads;
};
