#include "system/loading/loading.h"

#include "kestle/memory/memallochelper.h"

namespace {

// Installed by LoadingThread::Start, cleared by LoadingControl::Shutdown.
LoadingThread* g_loadingThread = nullptr;
LoadingControl::PublishPendingHook g_publishPending = nullptr;

} // namespace

namespace LoadingControl {

LoadingThread* GetThread() { return g_loadingThread; }
void SetThread(LoadingThread* thread) { g_loadingThread = thread; }

void Shutdown() {
    LoadingThread* thread = g_loadingThread;
    if (!thread)
        return;
    thread->Stop();
    g_loadingThread = nullptr;
    System::Memory::DeleteObject(thread);
}

void SetPublishPendingHook(PublishPendingHook hook) { g_publishPending = hook; }

void PublishPending() {
    if (g_publishPending)
        g_publishPending();
}

void QueueCallback(LoadingCallback callback, void* user) { g_loadingThread->QueueCallback(callback, user); }
bool HasFreeRequests(uint32_t n) { return g_loadingThread->HasFreeRequests(n); }
void WaitUntilIdle() { g_loadingThread->WaitUntilIdle(); }
bool IsDeleting() { return g_loadingThread->IsDeleting(); }
void SignalWork() { g_loadingThread->SignalWork(); }

void ReleaseWaiters() {
    if (g_loadingThread)
        g_loadingThread->ReleaseWaiters();
}

void ReleaseDeferredDeletes() { g_loadingThread->ReleaseDeferredDeletes(); }
void WaitForDeletes() { g_loadingThread->WaitForDeletes(); }
void Lock() { g_loadingThread->Lock(); }
void Unlock() { g_loadingThread->Unlock(); }

} // namespace LoadingControl

namespace Engine {

bool IsLoadingBusy() { return LoadingControl::GetThread()->IsBusy(); }

} // namespace Engine
