#pragma once
// Shared by the task tests: a pool of started task threads, a recording callback
// task, an assertion recorder and a memory layer that counts allocations.

#include "engine/task/callbacktask.h"
#include "engine/task/taskscheduler.h"
#include "engine/task/taskthread.h"
#include "kestle/memory/memhook.h"
#include "kestle/thread/assert.h"
#include "kestle/thread/threadlocal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TaskTest {

// Starts n task threads (thread i asks for processor i) and stops them again.
class Threads {
public:
    explicit Threads(uint32_t n) {
        System::ThreadLocal::ResetReservations();
        System::Thread::InitRoles();
        System::Thread::InitRoleProcessors();
        for (uint32_t i = 0; i < n; ++i) {
            m_threads.push_back(std::make_unique<System::TaskThread>());
            EXPECT_TRUE(m_threads.back()->Start(i, nullptr, 1u << (i % 32)));
        }
    }
    ~Threads() {
        for (auto& t : m_threads)
            t->Stop();
        for (auto& t : m_threads)
            t->Join(System::Thread::kInfinite);
        m_threads.clear();
        System::GetTaskScheduler()->Reset();
        System::Thread::ShutdownRoles();
        System::ThreadLocal::ResetReservations();
    }
    System::TaskThread* operator[](uint32_t i) { return m_threads[i].get(); }
    uint32_t Count() const { return uint32_t(m_threads.size()); }

private:
    std::vector<std::unique_ptr<System::TaskThread>> m_threads;
};

// Counts assertion reports instead of breaking, while it lives. Assertions are switched on
// for its lifetime: a test run earlier in the same process may have left them off.
class AssertRecorder {
public:
    AssertRecorder() : m_wasEnabled(Kestle::AreAssertsEnabled()) {
        s_count = 0;
        Kestle::EnableAsserts(true);
        m_previous = Kestle::SetAssertHandler(&Record);
    }
    ~AssertRecorder() {
        Kestle::SetAssertHandler(m_previous);
        Kestle::EnableAsserts(m_wasEnabled);
    }
    int Count() const { return s_count.load(); }

private:
    static int32_t Record(const char*, const char*, const char*, uint32_t, void*) {
        ++s_count;
        return 0;
    }
    static inline std::atomic<int> s_count{0};
    bool m_wasEnabled;
    Kestle::AssertHandler m_previous;
};

// Collects the task trace output, while it lives.
class TraceRecorder {
public:
    TraceRecorder() {
        s_text.clear();
        m_previous = System::SetTaskTraceOutput(&Record);
    }
    ~TraceRecorder() { System::SetTaskTraceOutput(m_previous); }
    const std::string& Text() const { return s_text; }

private:
    static void Record(const char* text) { s_text += text; }
    static inline std::string s_text;
    System::TaskTraceOutput m_previous;
};

// Counts allocations through the memory interface while armed.
class AllocationCounter : public Kestle::MemoryInterface {
public:
    AllocationCounter() { InsertAbove(Kestle::GetMemoryInterface()); }
    ~AllocationCounter() override { Remove(); }
    void* Allocate(uint32_t kind, size_t size, Kestle::Allocator* allocator, void* reserved, const char* tag,
                   const char* type, uint32_t line, const char* file) override {
        Count();
        return MemoryInterface::Allocate(kind, size, allocator, reserved, tag, type, line, file);
    }
    void* AllocateAligned(uint32_t kind, size_t size, size_t alignment, Kestle::Allocator* allocator, void* reserved,
                          const char* tag, const char* type, uint32_t line, const char* file) override {
        Count();
        return MemoryInterface::AllocateAligned(kind, size, alignment, allocator, reserved, tag, type, line, file);
    }
    void* Reallocate(void* pointer, size_t size, Kestle::Allocator* allocator, uint32_t line,
                     const char* file) override {
        Count();
        return MemoryInterface::Reallocate(pointer, size, allocator, line, file);
    }
    std::atomic<bool> armed{false};
    std::atomic<int> count{0};

private:
    void Count() {
        if (armed.load())
            ++count;
    }
};

// A callback task that records the order and the thread of its runs.
class Recorder;
class RecordTask : public System::CallbackTask {
public:
    RecordTask(Recorder* recorder, const char* name, int32_t queueClass = 1);
    std::atomic<int> sequence{-1};
    std::atomic<int> runs{0};
    std::atomic<int> threadIndex{-1};
    std::atomic<int> role{-1};
    std::function<void()> extra;

private:
    static void Run(void* self);
    Recorder* m_recorder;
};

class Recorder {
public:
    std::atomic<int> next{0};
    int Next() { return next.fetch_add(1); }
};

inline RecordTask::RecordTask(Recorder* recorder, const char* name, int32_t queueClass)
    : CallbackTask(name, 0, queueClass), m_recorder(recorder) {
    SetCallback(System::Delegate::Function(&RecordTask::Run, this));
}

inline void RecordTask::Run(void* self) {
    auto* task = static_cast<RecordTask*>(self);
    task->sequence = task->m_recorder->Next();
    task->threadIndex = int(System::ThreadLocal::Get(System::Thread::kTaskIndexWord));
    task->role = int(System::ThreadLocal::Get(System::Thread::kRoleWord));
    ++task->runs;
    if (task->extra)
        task->extra();
}

} // namespace TaskTest
