#pragma once
// The engine's pool of task threads: thread i runs on processor i; the first is the
// graphics task thread that device tasks are pinned to.

#include <cstdint>

class EngineTaskThread;

class TaskThreadPool {
public:
    static constexpr uint32_t kRoom = 16;

    TaskThreadPool() = default;
    ~TaskThreadPool();
    TaskThreadPool(const TaskThreadPool&) = delete;
    TaskThreadPool& operator=(const TaskThreadPool&) = delete;

    // count is clamped to 1 .. the processors the process may run on. False when a
    // thread could not start (the ones started are stopped again).
    bool Create(uint32_t count);
    // Stops every thread in order, waits for each, destroys them, resets the scheduler.
    void Destroy();

    EngineTaskThread* GetGraphicsTaskThread() const { return m_graphicsThread; }
    uint32_t GetThreadCount() const { return m_count; }
    EngineTaskThread* GetThread(uint32_t index) const { return index < m_count ? m_threads[index] : nullptr; }
    bool IsCreated() const { return m_created; }

    // The processors the pool may use: those the process may run on, at least 1.
    static uint32_t GetUsableProcessorCount();

private:
    EngineTaskThread* m_threads[kRoom] = {};
    EngineTaskThread* m_graphicsThread = nullptr;
    uint32_t m_count = 0;
    bool m_created = false;
};
