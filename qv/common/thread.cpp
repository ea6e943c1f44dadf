#include "qv/common/thread.h"

#include <cstring>
#include <mutex>

#include "platform/crash/crash.h"
#include "platform/thread/thread.h"
#include "qv/common/logger.h"

namespace qv::common {

namespace {

class ThreadTable {
public:
    void Add(Thread* thread)
    {
        std::lock_guard<std::mutex> lock(myLock);
        for (Thread*& slot : mySlots) {
            if (!slot) {
                slot = thread;
                ++myCount;
                return;
            }
        }
        QV_ASSERT(!"more than 256 library threads");
    }
    // Takes the pointer only as a key: the object may be gone.
    void Remove(const Thread* thread)
    {
        std::lock_guard<std::mutex> lock(myLock);
        for (Thread*& slot : mySlots) {
            if (slot == thread) {
                slot = nullptr;
                --myCount;
                return;
            }
        }
    }
    int Count()
    {
        std::lock_guard<std::mutex> lock(myLock);
        return myCount;
    }

private:
    std::mutex myLock;
    Thread* mySlots[Thread::kMaxThreads] = {};
    int myCount = 0;
};

ThreadTable* GetThreadTable()
{
    static ThreadTable* theTable = new ThreadTable;
    return theTable;
}

} // namespace

Thread::Thread() = default;

Thread::~Thread()
{
    if (myHandle)
        Platform::CloseThread(myHandle);
}

bool Thread::Start()
{
    if (myHandle)
        return false;
    myHandle = Platform::CreateThread(&Thread::Trampoline, this, Platform::kMinimumStackSize);
    if (!myHandle)
        return false;
    myThreadId.store(Platform::GetThreadId(myHandle), std::memory_order_release);
    Platform::ResumeThread(myHandle);
    return true;
}

void Thread::Trampoline(void* argument)
{
    Thread* self = static_cast<Thread*>(argument);
    ThreadTable* table = GetThreadTable();
    table->Add(self);
    Platform::EnableFloatingPointTraps();
    self->myThreadId.store(Platform::GetCurrentThreadId(), std::memory_order_release);
    self->Run();
    // The object may have deleted itself in Run.
    table->Remove(self);
}

bool Thread::StopAndWait()
{
    RequestStop();
    return Join(5000);
}

bool Thread::Join(uint32_t milliseconds)
{
    if (!myHandle)
        return true;
    return Platform::JoinThread(myHandle, milliseconds == kInfinite ? Platform::kInfinite : milliseconds);
}

bool Thread::HasFinished() const
{
    return !myHandle || Platform::HasThreadFinished(myHandle);
}

void Thread::SetName(const char* name)
{
    StaticString<128> copy;
    copy.AssignCut(name);
    {
        std::lock_guard<std::mutex> lock(myNameLock);
        myName = copy;
    }
    Platform::SetCurrentThreadName(copy.GetBuffer());
}

void Thread::CopyName(char* out, size_t size) const
{
    if (size == 0)
        return;
    std::lock_guard<std::mutex> lock(myNameLock);
    const char* name = myName.GetBuffer();
    size_t length = strlen(name);
    if (length >= size)
        length = size - 1;
    memcpy(out, name, length);
    out[length] = 0;
}

int Thread::GetRunningCount()
{
    return GetThreadTable()->Count();
}

} // namespace qv::common
