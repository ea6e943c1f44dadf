#include "engine/task/taskthreads.h"

#include "engine/task/taskscheduler.h"
#include "engine/task/taskthread.h"
#include "platform/cpu/cpu.h"

#include <atomic>

namespace System {

namespace {
constexpr uint32_t kMostTaskThreads = 8;
TaskThread* g_taskThreads[kMostTaskThreads] = {};
std::atomic<uint32_t> g_taskThreadCount{0};
} // namespace

uint32_t ClampTaskThreadCount(int32_t requested) {
    const uint32_t count = uint32_t(requested);
    if (count <= 1)
        return 1;
    return count >= kMostTaskThreads ? kMostTaskThreads : count;
}

uint32_t CreateTaskThreads(uint32_t count) {
    if (g_taskThreadCount.load(std::memory_order_acquire) != 0)
        return g_taskThreadCount.load(std::memory_order_acquire);
    const uint32_t processors = Platform::GetProcessorCount();
    if (count > processors)
        count = processors;
    if (count > kMostTaskThreads)
        count = kMostTaskThreads;
    if (count == 0)
        count = 1;
    uint32_t started = 0;
    for (uint32_t i = 0; i < count; ++i) {
        auto* thread = new TaskThread;
        if (!thread->Start(i, nullptr, 1u << (i % 32))) {
            delete thread;
            break;
        }
        g_taskThreads[started++] = thread;
    }
    g_taskThreadCount.store(started, std::memory_order_release);
    return started;
}

uint32_t GetTaskThreadCount() { return g_taskThreadCount.load(std::memory_order_acquire); }

TaskThread* GetTaskThread(uint32_t index) {
    return index < GetTaskThreadCount() ? g_taskThreads[index] : nullptr;
}

void DestroyTaskThreads() {
    const uint32_t count = g_taskThreadCount.exchange(0, std::memory_order_acq_rel);
    for (uint32_t i = 0; i < count; ++i)
        g_taskThreads[i]->Stop();
    for (uint32_t i = 0; i < count; ++i) {
        g_taskThreads[i]->Join(Thread::kInfinite);
        delete g_taskThreads[i];
        g_taskThreads[i] = nullptr;
    }
    GetTaskScheduler()->Reset();
}

} // namespace System
