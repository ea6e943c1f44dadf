#include "ai/taskthreadpool.h"

#include "ai/enginetaskthread.h"
#include "engine/physic/physicthread.h"
#include "engine/task/taskscheduler.h"
#include "platform/cpu/cpu.h"

#include <bit>

TaskThreadPool::~TaskThreadPool() {
    if (m_created)
        Destroy();
}

uint32_t TaskThreadPool::GetUsableProcessorCount() {
    const uint32_t online = Platform::GetProcessorCount();
    const uint32_t allowed = uint32_t(std::popcount(Platform::GetProcessAffinityMask()));
    uint32_t n = allowed != 0 && allowed < online ? allowed : online;
    return n == 0 ? 1 : n;
}

bool TaskThreadPool::Create(uint32_t count) {
    if (m_created)
        return false;
    const uint32_t processors = GetUsableProcessorCount();
    if (count > processors)
        count = processors;
    if (count > kRoom)
        count = kRoom;
    if (count == 0)
        count = 1;
    m_count = 0;
    for (uint32_t i = 0; i < count; ++i) {
        EngineTaskThread* thread = new EngineTaskThread;
        m_threads[m_count++] = thread;
        if (i == 0)
            m_graphicsThread = thread;
        if (!thread->Start(i, nullptr, 1u << i)) {
            m_created = true;
            Destroy();
            return false;
        }
    }
    Physic::Init::Thread(EngineTaskThread::kPhysicsStackBytes, EngineTaskThread::kPhysicsBlocks);
    m_created = true;
    return true;
}

void TaskThreadPool::Destroy() {
    if (!m_created)
        return;
    Physic::ReleaseThread();
    for (uint32_t i = 0; i < m_count; ++i)
        m_threads[i]->Stop();
    for (uint32_t i = 0; i < m_count; ++i) {
        m_threads[i]->Join(System::Thread::kInfinite);
        delete m_threads[i];
        m_threads[i] = nullptr;
    }
    m_count = 0;
    m_graphicsThread = nullptr;
    m_created = false;
    System::GetTaskScheduler()->Reset();
}
